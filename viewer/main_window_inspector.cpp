// The main window's frame inspector: the panel docked beside the picture, the command that shows
// and hides it, and the road from a chosen row to the frame.
#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>

#include "settings/text_store.h"
#include "viewer/frame_inspector.h"
#include "viewer/main_window.h"

void TformPelo::CreateInspector() {
    FInspector = new TFrameInspector(*FDocument, FTexts);
    FInspector->SetKindNames([this](TPictureKind Kind) { return KindName(Kind); });
    connect(FInspector, &TFrameInspector::FrameChosen, this, &TformPelo::InspectorFrameChosen);
    connect(FInspector, &TFrameInspector::Resized, this, &TformPelo::InspectorResized);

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
    const bool toggled = Visible != FInspectorVisible;
    FInspectorVisible = Visible;
    actionInspector->setChecked(Visible);
    dockInspector->setVisible(Visible);
    // The picture keeps its room: a window of its own size grows by the panel and shrinks by it
    // again, within the work area.
    if (toggled && isVisible() && !FullScreen() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const int before = width();
        ++FProgrammaticGeometry;
        const int panel = FInspectorWidth +
                          style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
        resize(std::max(Visible ? before + panel : before - FInspectorGrowth, minimumWidth()),
               height());
        --FProgrammaticGeometry;
        KeepFrameInWorkArea();
        // What the work area left of the growth is what closing the panel gives back.
        FInspectorGrowth = Visible ? std::max(width() - before, 0) : 0;
    }
    if (Visible)
        ApplyInspectorWidth();
}

void TformPelo::SetInspectorWidth(int Width) {
    FInspectorWidth = Width;
    if (FInspectorVisible)
        ApplyInspectorWidth();
}

void TformPelo::ApplyInspectorWidth() {
    // A dock laid out for the first time takes its content's size hint; resizeDocks serves the
    // dock the window shows already, when the window has the room.
    FInspectorWidthTaken = false;
    FInspector->SetPreferredWidth(FInspectorWidth);
    resizeDocks({dockInspector}, {FInspectorWidth}, Qt::Horizontal);
}

void TformPelo::InspectorResized() {
    if (!FInspectorVisible || !isVisible())
        return;
    // Until the panel has had the width asked for (a window fitted to a picture makes the room
    // for it only after the panel was laid out), the width is asked for again; from then on the
    // user's drags of the bar beside it set the width kept.
    if (!FInspectorWidthTaken) {
        FInspectorWidthTaken = std::abs(dockInspector->width() - FInspectorWidth) <= 2;
        if (!FInspectorWidthTaken)
            resizeDocks({dockInspector}, {FInspectorWidth}, Qt::Horizontal);
        return;
    }
    FInspectorWidth = dockInspector->width();
}

int TformPelo::InspectorWidth() const {
    return FInspectorWidth;
}

int TformPelo::InspectorShownWidth() const {
    return FInspectorVisible ? FInspectorWidth : 0;
}

void TformPelo::InspectorFrameChosen(int Index) {
    if (!Animated())
        return;
    // The first frame as a still picture is the first frame shown already.
    if (ShownFrameIndex() < 0 && Index == 0 && !Playing())
        return;
    GoToFrame(Index);
}

bool TformPelo::PictureHasKeys() const {
    if (memoComments->hasFocus())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    return FInspector == nullptr || focus == nullptr || !FInspector->isAncestorOf(focus);
}
