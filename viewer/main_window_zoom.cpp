// TformPelo: zoom by steps and best fit beside the three zoom modes, panning a picture larger than
// the window, full screen, and the menu the right mouse button opens on the picture.
#include <cmath>

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QWheelEvent>
#include <QtMath>

#include "support/text_utilities.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/zoom_steps.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// One notch of a mouse wheel.
constexpr int WheelNotch = 120;

} // namespace

void TformPelo::CreateZoomActions() {
    // The keys are shown in the menus; FormKeyDown handles them, as it does the frame keys, so
    // that they never compete with the keys of the focused control.
    const auto make = [this](const char* Name, const QKeySequence& Key) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(Name));
        action->setShortcut(Key);
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    // Key 0 matches ZoomKeyDown's best-fit key, and key 1 on the actual-size item below matches
    // its Key_1.
    actionZoomIn = make("actionZoomIn", QKeySequence(Qt::Key_Plus));
    actionZoomOut = make("actionZoomOut", QKeySequence(Qt::Key_Minus));
    actionBestFit = make("actionBestFit", QKeySequence(Qt::Key_0));
    actionFullScreen = make("actionFullScreen", QKeySequence(Qt::Key_F11));
    // These two are checkable, so each can show an on or off state in the menus.
    actionBestFit->setCheckable(true);
    actionFullScreen->setCheckable(true);
    ZoomItems[zmActualSize]->setShortcut(QKeySequence(Qt::Key_1));
    ZoomItems[zmActualSize]->setShortcutContext(Qt::WidgetShortcut);
    // The lambdas call ZoomIn and ZoomOut with no anchor, so each step keeps the viewport's centre
    // in place; the checked argument of triggered is not passed on.
    connect(actionZoomIn, &QAction::triggered, this, [this] { ZoomIn(); });
    connect(actionZoomOut, &QAction::triggered, this, [this] { ZoomOut(); });
    connect(actionBestFit, &QAction::triggered, this, &TformPelo::SetBestFit);
    // The toggle flips the window's current full-screen state, not the action's checked state.
    connect(actionFullScreen, &QAction::triggered, this, [this] { SetFullScreen(!FullScreen()); });

    // The picture and the area around it open the same menu, at the click's position on the
    // screen.
    for (QWidget* area : {static_cast<QWidget*>(imagePreview), scrollContent}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& Pos) { ShowPictureMenu(area->mapToGlobal(Pos)); });
    }
}

void TformPelo::ApplyZoomTexts() {
    const auto text = [this](const char* Key) {
        return FTexts.Text(QStringLiteral("Zoom"), QLatin1String(Key));
    };
    actionZoomIn->setText(text("zoomIn"));
    actionZoomOut->setText(text("zoomOut"));
    actionBestFit->setText(text("zoomBestFit"));
    actionFullScreen->setText(text("fullScreen"));
}

// The window's own actions are added, not copies, so their texts, keys and enabled and checked
// states are shared with the rest of the window. Separators split the menu into file, playback,
// zoom and view, folder navigation and settings.
void TformPelo::FillPictureMenu(QMenu& Menu) {
    Menu.addAction(actionOpenFile);
    Menu.addAction(actionCopyImage);
    Menu.addAction(actionSaveFrame);
    Menu.addAction(actionExportFrames);
    Menu.addAction(actionSaveGif);
    Menu.addSeparator();
    Menu.addAction(actionStart);
    Menu.addAction(actionPause);
    for (QAction* item : FrameItems)
        Menu.addAction(item);
    Menu.addAction(actionSpeedUp);
    Menu.addAction(actionSlowDown);
    Menu.addSeparator();
    Menu.addAction(actionZoomIn);
    Menu.addAction(actionZoomOut);
    Menu.addAction(ZoomItems[zmActualSize]);
    Menu.addAction(actionBestFit);
    Menu.addAction(ZoomItems[zmFitWidth]);
    Menu.addAction(ZoomItems[zmFitHeight]);
    Menu.addAction(actionFullScreen);
    Menu.addAction(actionInspector);
    Menu.addSeparator();
    Menu.addAction(actionNextPicture);
    Menu.addAction(actionPreviousPicture);
    Menu.addAction(actionFirstPicture);
    Menu.addAction(actionLastPicture);
    Menu.addSeparator();
    Menu.addAction(actionConfig);
}

// No menu opens in pick mode. UpdateActions runs first so that the states shown are current; exec
// blocks until an item is chosen or the menu closes.
void TformPelo::ShowPictureMenu(const QPoint& GlobalPos) {
    if (FPickMode)
        return;
    UpdateActions();
    QMenu menu(this);
    FillPictureMenu(menu);
    menu.exec(GlobalPos);
}

// A step zoom comes first. Best fit, actual size and a picture with no width report the control's
// own zoom. In the other modes the zoom comes from the control's width in device pixels: 800
// logical pixels at ratio 1.5 are 1200 device pixels, and over a 2400-pixel-wide picture that
// gives 0.5.
double TformPelo::ShownZoom() const {
    if (FStepZoom > 0)
        return FStepZoom;
    if (FBestFit || FZoomMode == zmActualSize || PictureWidth() <= 0)
        return imagePreview->Zoom();
    return imagePreview->width() * imagePreview->devicePixelRatioF() / PictureWidth();
}

// For example, best fit at 0.5 reads as the best-fit text without its accelerator, then " (50%)".
// A step zoom shows only the percent. A mode shows its item's text, and only indexes 0 to 2 are
// looked up.
QString TformPelo::ZoomCaption() const {
    QString percent = QStringLiteral("%1%").arg(qRound(ShownZoom() * 100));
    if (FBestFit)
        return QStringLiteral("%1 (%2)").arg(StripAccel(actionBestFit->text()), percent);
    if (FStepZoom > 0)
        return percent;
    return FZoomMode >= 0 && FZoomMode < 3 ? StripAccel(ZoomItems[FZoomMode]->text()) : QString();
}

void TformPelo::SetStepZoom(double Zoom, std::optional<QPoint> Anchor) {
    if (Kind() <= pkUnknown || PictureWidth() <= 0 || PictureHeight() <= 0)
        return;
    // The zoom is clamped between MinZoom and MaxZoom. Without an anchor, the viewport's centre is
    // kept.
    Zoom = std::clamp(Zoom, MinZoom(), MaxZoom());
    QWidget* viewport = scrollBoxImage->viewport();
    const QPoint anchor = Anchor.value_or(viewport->rect().center());
    // The picture point under the anchor, in picture pixels, before and after.
    const QPointF inPicture = imagePreview->mapFrom(viewport, anchor);
    // The control's size scales the anchor into picture pixels; the max of 1 keeps a zero-sized
    // control from dividing by zero. The clamp maps an anchor outside the picture to its nearest
    // edge.
    const QPointF point(
        std::clamp(inPicture.x() * PictureWidth() / std::max(imagePreview->width(), 1), 0.0,
                   double(PictureWidth())),
        std::clamp(inPicture.y() * PictureHeight() / std::max(imagePreview->height(), 1), 0.0,
                   double(PictureHeight())));

    // FBestFit is cleared before the layout so that LayoutFreeZoom leaves this zoom alone. Stretch
    // is switched off because the control only sizes itself to the zoom when it is not stretched.
    FStepZoom = Zoom;
    FBestFit = false;
    imagePreview->SetStretch(false);
    imagePreview->SetAutoSize(true);
    imagePreview->SetZoom(Zoom);
    LayoutPicture();

    // Logical pixels per picture pixel, the scale ZoomedSize uses. At ratio 1, zoom 2, the control
    // at (0,0) and the anchor (400,300) over picture point (1000,500), the scroll bars go to
    // (1600,700), which puts that point back under the anchor.
    const double scale = Zoom / imagePreview->devicePixelRatioF();
    const QPointF inContent = QPointF(imagePreview->pos()) + point * scale;
    scrollBoxImage->horizontalScrollBar()->setValue(qRound(inContent.x() - anchor.x()));
    scrollBoxImage->verticalScrollBar()->setValue(qRound(inContent.y() - anchor.y()));
    UpdateActions();
    if (FShown)
        RefreshHints();
}

// Each step starts from the zoom shown, so from a fit mode the first step starts at the fitted
// scale.
void TformPelo::ZoomIn(std::optional<QPoint> Anchor) {
    SetStepZoom(ZoomInStep(ShownZoom()), Anchor);
}

void TformPelo::ZoomOut(std::optional<QPoint> Anchor) {
    SetStepZoom(ZoomOutStep(ShownZoom()), Anchor);
}

// With FStepZoom at 0, ShownZoom and ZoomCaption fall back to the control's zoom, which
// LayoutFreeZoom computes from the scroll box size.
void TformPelo::SetBestFit() {
    FBestFit = true;
    FStepZoom = 0;
    imagePreview->SetStretch(false);
    imagePreview->SetAutoSize(true);
    LayoutPicture();
    UpdateActions();
    if (FShown)
        RefreshHints();
}

// This only acts in best fit. The whole scroll box size in device pixels is used, so a fitted
// picture gets no scroll bars.
void TformPelo::LayoutFreeZoom(int PictureWidth, int PictureHeight) {
    if (!FBestFit)
        return;
    // The whole client area, without scroll bars: a fitted picture needs none.
    const qreal ratio = imagePreview->devicePixelRatioF();
    const QSize area = scrollBoxImage->size();
    imagePreview->SetZoom(BestFitZoom(PictureWidth, PictureHeight,
                                      static_cast<int>(area.width() * ratio),
                                      static_cast<int>(area.height() * ratio)));
}

// Both moves are relative to the scroll bars' current values.
void TformPelo::ScrollPictureBy(int Dx, int Dy) {
    QScrollBar* horizontal = scrollBoxImage->horizontalScrollBar();
    QScrollBar* vertical = scrollBoxImage->verticalScrollBar();
    horizontal->setValue(horizontal->value() + Dx);
    vertical->setValue(vertical->value() + Dy);
}

// The result is true when the key was used here. Shift and keypad are ignored, so a '+' typed with
// Shift or on the keypad still zooms; any other modifier leaves the key to other handlers.
// Key_Equal is accepted because on many layouts it is the key that carries '+'.
bool TformPelo::ZoomKeyDown(QKeyEvent* Event) {
    const Qt::KeyboardModifiers modifiers =
        Event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    const bool picture = Kind() > pkUnknown;
    switch (Event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Without a picture the zoom keys return false, so they pass on to other handlers.
        if (picture)
            ZoomIn();
        return picture;
    case Qt::Key_Minus:
        if (picture)
            ZoomOut();
        return picture;
    case Qt::Key_0:
        if (picture)
            SetBestFit();
        return picture;
    case Qt::Key_1:
        if (picture)
            SetZoomMode(zmActualSize);
        return picture;
    case Qt::Key_F11:
        SetFullScreen(!FullScreen());
        return true;
    case Qt::Key_Escape:
        // Escape is only taken while the window is full screen.
        if (!FullScreen())
            return false;
        SetFullScreen(false);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The comments and the inspector's table move with their own keys.
        if (!PictureHasKeys() || Event->modifiers() != Qt::NoModifier)
            return false;
        // Each press scrolls by one single step of the vertical bar, up or down.
        ScrollPictureBy(0, (Event->key() == Qt::Key_Up ? -1 : 1) *
                               scrollBoxImage->verticalScrollBar()->singleStep());
        return true;
    default:
        return false;
    }
}

// The vertical delta is used, or the horizontal one when a wheel only turns sideways. The result
// is true when the event was used here.
bool TformPelo::PictureWheel(QWheelEvent* Event) {
    const int delta =
        Event->angleDelta().y() != 0 ? Event->angleDelta().y() : Event->angleDelta().x();
    if (Event->modifiers() & Qt::ControlModifier) {
        // Fine-grained wheels send parts of a notch: a step follows each whole notch.
        FWheelZoomPending += delta;
        const QPoint anchor =
            scrollBoxImage->viewport()->mapFromGlobal(Event->globalPosition().toPoint());
        // Whatever is left below one notch carries over to the next event: three events of 40 make
        // 120, give one ZoomIn and leave 0. Each step is anchored at the cursor, so the point
        // under the mouse stays put.
        for (; FWheelZoomPending >= WheelNotch; FWheelZoomPending -= WheelNotch)
            ZoomIn(anchor);
        for (; FWheelZoomPending <= -WheelNotch; FWheelZoomPending += WheelNotch)
            ZoomOut(anchor);
        return true;
    }
    if (Event->modifiers() & Qt::ShiftModifier) {
        QScrollBar* horizontal = scrollBoxImage->horizontalScrollBar();
        // One notch moves three single steps; a positive delta moves left. With a delta of 120 and
        // a single step of 20, the view moves 60 pixels left. Multiplying before dividing keeps
        // part-notches from rounding to zero.
        horizontal->setValue(horizontal->value() -
                             delta * 3 * horizontal->singleStep() / WheelNotch);
        return true;
    }
    // The scroll box scrolls vertically.
    return false;
}

// Dragging with the left button pans the picture. Press and release return false so that other
// handlers still get them, and a drag only starts when a scroll bar has range.
bool TformPelo::PictureMouse(QMouseEvent* Event) {
    QScrollBar* horizontal = scrollBoxImage->horizontalScrollBar();
    QScrollBar* vertical = scrollBoxImage->verticalScrollBar();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        if (Event->button() == Qt::LeftButton &&
            (horizontal->maximum() > 0 || vertical->maximum() > 0)) {
            FPanFrom = Event->globalPosition().toPoint();
            imagePreview->setCursor(Qt::ClosedHandCursor);
        }
        return false;
    case QEvent::MouseMove:
        if (!FPanFrom || !(Event->buttons() & Qt::LeftButton))
            return false;
        {
            // Screen positions are used, not widget ones, because the control moves under the
            // cursor as it scrolls. A drag 10 pixels right scrolls 10 pixels left, so the picture
            // follows the hand.
            const QPoint now = Event->globalPosition().toPoint();
            ScrollPictureBy(FPanFrom->x() - now.x(), FPanFrom->y() - now.y());
            FPanFrom = now;
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (Event->button() == Qt::LeftButton && FPanFrom) {
            FPanFrom.reset();
            imagePreview->unsetCursor();
        }
        return false;
    default:
        return false;
    }
}

// Setting the current state again does nothing. Leaving full screen reads FFullScreenRestore,
// which is filled on entering.
void TformPelo::SetFullScreen(bool On) {
    if (On == FullScreen())
        return;
    QLayout* imageLayout = panelImage->layout();
    if (On) {
        FFullScreenRestore = TFullScreenRestore{toolBarMain->isVisible(),
                                                statusBarMain->isVisible(),
                                                panelMemo->isVisible(),
                                                isMaximized(),
                                                geometry(),
                                                FStepZoom,
                                                FBestFit,
                                                imageLayout->contentsMargins()};
        // The picture alone on the background colour.
        toolBarMain->hide();
        statusBarMain->hide();
        bevelMainTop->hide();
        bevelMainBottom->hide();
        panelMemo->hide();
        imageLayout->setContentsMargins(0, 0, 0, 0);
        // This counter is kept raised while this code changes the window's geometry, and lowered
        // after.
        ++FProgrammaticGeometry;
        showFullScreen();
        // Without a window manager that honours the full-screen state the window covers the
        // screen by its own geometry.
        if (screen() != nullptr)
            setGeometry(screen()->geometry());
        --FProgrammaticGeometry;
        // On entering, the picture is fitted to the screen; the saved zoom comes back on leaving.
        SetBestFit();
    } else {
        // The saved state is copied out and cleared before anything is restored.
        const TFullScreenRestore restore = *FFullScreenRestore;
        FFullScreenRestore.reset();
        toolBarMain->setVisible(restore.ToolBar);
        statusBarMain->setVisible(restore.StatusBar);
        bevelMainBottom->setVisible(restore.StatusBar);
        // The top bevel is not saved: it follows the toolbar's position.
        bevelMainTop->setVisible(FToolBarPosition != tbpTop);
        panelMemo->setVisible(restore.Comments);
        imageLayout->setContentsMargins(restore.ImageMargins);
        ++FProgrammaticGeometry;
        if (restore.Maximized) {
            showMaximized();
        } else {
            showNormal();
            setGeometry(restore.Geometry);
        }
        --FProgrammaticGeometry;
        // Restore order: best fit first, then the saved step zoom, then the zoom mode.
        if (restore.BestFit)
            SetBestFit();
        else if (restore.StepZoom > 0)
            SetStepZoom(restore.StepZoom);
        else
            SetZoomMode(FZoomMode);
    }
    UpdateActions();
    // Focus goes to the picture so that keys such as Escape and the arrows reach the window's key
    // handling.
    imagePreview->setFocus(Qt::OtherFocusReason);
}
