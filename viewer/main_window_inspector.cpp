// The main window's frame inspector: the panel docked beside the picture, the command that shows
// and hides it, and the road from a chosen row to the frame.
#include <QDockWidget>
#include <QMenu>

#include "settings/text_store.h"
#include "viewer/frame_inspector.h"
#include "viewer/main_window.h"

void TformPelo::CreateInspector() {
    FInspector = new TFrameInspector(*FDocument, FTexts);
    FInspector->SetKindNames([this](TPictureKind Kind) { return KindName(Kind); });
    connect(FInspector, &TFrameInspector::FrameChosen, this, &TformPelo::InspectorFrameChosen);

    dockInspector = new QDockWidget(this);
    dockInspector->setObjectName(QStringLiteral("dockInspector"));
    // Shown and hidden by its command alone: no title bar to float or close it by.
    dockInspector->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dockInspector->setTitleBarWidget(new QWidget(dockInspector));
    dockInspector->setWidget(FInspector);
    dockInspector->hide();
    addDockWidget(Qt::RightDockWidgetArea, dockInspector);

    actionInspector = new QAction(this);
    actionInspector->setObjectName(QStringLiteral("actionInspector"));
    actionInspector->setCheckable(true);
    actionInspector->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    actionInspector->setShortcutContext(Qt::WindowShortcut);
    connect(actionInspector, &QAction::triggered, this, &TformPelo::actionInspectorExecute);
    addAction(actionInspector);
    // Beside the frame steps: the panel is about the frames.
    popupMenuControl->addSeparator();
    popupMenuControl->addAction(actionInspector);

    ApplyInspectorTexts();
    connect(&FTexts, &TTextStore::Changed, this, &TformPelo::ApplyInspectorTexts);
}

void TformPelo::ApplyInspectorTexts() {
    actionInspector->setText(FTexts.Text(QStringLiteral("Inspector"), QStringLiteral("Inspector")));
}

void TformPelo::actionInspectorExecute() {
    SetInspectorVisible(!FInspectorVisible);
}

void TformPelo::SetInspectorVisible(bool Visible) {
    if (!Visible && FInspectorVisible && isVisible())
        FInspectorWidth = dockInspector->width();
    FInspectorVisible = Visible;
    actionInspector->setChecked(Visible);
    dockInspector->setVisible(Visible);
    if (Visible)
        resizeDocks({dockInspector}, {FInspectorWidth}, Qt::Horizontal);
}

void TformPelo::SetInspectorWidth(int Width) {
    FInspectorWidth = Width;
    if (FInspectorVisible)
        resizeDocks({dockInspector}, {Width}, Qt::Horizontal);
}

int TformPelo::InspectorWidth() const {
    return FInspectorVisible && isVisible() ? dockInspector->width() : FInspectorWidth;
}

int TformPelo::InspectorShownWidth() const {
    return FInspectorVisible ? InspectorWidth() : 0;
}

void TformPelo::InspectorFrameChosen(int Index) {
    if (Kind() != pkAnimatedGif)
        return;
    // The first frame as a still picture is the first frame shown already.
    if (ShownFrameIndex() < 0 && Index == 0 && !Playing())
        return;
    GoToFrame(Index);
}
