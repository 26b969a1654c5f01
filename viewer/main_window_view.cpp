// Playing an animated GIF (start, pause, stop, frame steps, speed) and the view around the
// picture (zoom, background, comments, fitting the window, hints).
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QtMath>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "viewer/frame_inspector.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/picture_kinds.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// The percentage for each speed index: index 2 plays at normal speed and index 4 at three times
// normal speed.
constexpr std::array<int, 5> SpeedPercents = {25, 50, 100, 200, 300};

// Any index outside 0..4 plays at 100%: -1 gives 100 and 3 gives 200.
int SpeedPercent(int Index) {
    return Index >= 0 && Index < 5 ? SpeedPercents[Index] : 100;
}

// Gives the action's text without its accelerator, followed by the shortcut in the platform's own
// notation, such as "Open (Ctrl+O)". An action with no shortcut gives the text alone.
QString HintWithShortCut(const QAction& Action) {
    QString text = StripAccel(Action.text()).trimmed();
    if (Action.shortcut().isEmpty())
        return text;
    return QStringLiteral("%1 (%2)").arg(text,
                                         Action.shortcut().toString(QKeySequence::NativeText));
}

// Binds Button to Action alone: a tool button keeps every action it was ever bound to and shows
// a drop-down arrow (and a menu of them) once it holds more than one.
void BindToolButton(QToolButton& Button, QAction* Action) {
    // Every other action is removed first; setDefaultAction then adds Action if the button does
    // not already hold it.
    for (QAction* bound : Button.actions())
        if (bound != Action)
            Button.removeAction(bound);
    Button.setDefaultAction(Action);
}

} // namespace

// --- Playback ---

void TformPelo::SetPlaying(bool Run) {
    // Once the window is shown, asking for the current state does nothing. During destruction,
    // every call is ignored.
    if ((Run == Playing() && FShown) || FDestroying)
        return;
    const TPlaybackState before = FDocument->PlaybackState();
    if (Run)
        FDocument->Play();
    else
        FDocument->Pause();
    // Asked for before the window is shown, the controls are set also when nothing changed.
    if (FDocument->PlaybackState() == before)
        ShowPlaybackControls();
}

// Reacts to each change of the document's playback state. It sets the stepped overlay, the frame
// counter and then either the start/stop button or just the enabled states.
void TformPelo::PlaybackStateChanged(TPlaybackState Old, TPlaybackState New) {
    if (FDestroying)
        return;
    // Every playback action is offered only right after an animation is loaded, when the state
    // goes from Empty to Still. Any later change clears the flag, and UpdateActions then enables
    // Start, Pause and Stop only where they would act.
    FOfferEveryPlaybackAction = Old == TPlaybackState::Empty && New == TPlaybackState::Still;
    // Entering Stepped lays the stepped frame over the picture. Leaving Stepped clears the overlay
    // with a null image.
    if (New == TPlaybackState::Stepped)
        ShowSteppedPicture();
    else if (Old == TPlaybackState::Stepped)
        imagePreview->SetOverlay(QImage());
    if (New == TPlaybackState::Paused) {
        // A painter paused between announcing a frame and painting it leaves the frame before
        // on screen: the counter tells the frame a step goes on from.
        if (const int shown = ShownFrameIndex(); shown >= 0)
            ShowFrameCounter(shown + 1);
    } else if (New == TPlaybackState::Still && Old != TPlaybackState::Empty && Animated()) {
        // Returning to Still from any state other than Empty puts the counter back on the first
        // frame.
        ShowFrameCounter(1);
    }
    // Only changes into or out of Playing rebind the start/stop button. ShowPlaybackControls also
    // calls UpdateActions, so both branches refresh the enabled states.
    if (Old == TPlaybackState::Playing || New == TPlaybackState::Playing)
        ShowPlaybackControls();
    else
        UpdateActions();
}

// One tool button shows Start or Pause. The play shortcut moves to whichever action is bound and
// is cleared from the other, because two actions holding the same shortcut would make it
// ambiguous, so it would trigger neither.
void TformPelo::ShowPlaybackControls() {
    if (!Playing()) {
        BindToolButton(*toolButtonStartStop, actionStart);
        actionStart->setShortcut(FPlayShortCut);
        actionPause->setShortcut(QKeySequence());
    } else {
        BindToolButton(*toolButtonStartStop, actionPause);
        actionPause->setShortcut(FPlayShortCut);
        actionStart->setShortcut(QKeySequence());
    }
    UpdateActions();
    if (FShown)
        RefreshHints();
}

// The overlay gets a deep copy, so it keeps its pixels whatever later happens to the document's
// bitmap. SteppedFrame counts from 0, while the counter counts from 1.
void TformPelo::ShowSteppedPicture() {
    const TBitmap* shown = FDocument->SteppedPicture();
    if (shown == nullptr)
        return;
    imagePreview->SetOverlay(shown->Image().copy());
    ShowFrameCounter(FDocument->SteppedFrame() + 1);
}

// Recomputes the enabled and checked state of every window command from the picture kind, the
// playback state, the zoom, the open dialogs and the shown frame.
void TformPelo::UpdateActions() {
    UpdateSaveActions();
    const TPictureKind kind = Kind();
    const bool animated = Animated();
    // While the flag holds, Start, Pause and Stop are all enabled for an animation, whatever the
    // current state.
    const bool offerAll = animated && FOfferEveryPlaybackAction;
    actionCloseFile->setEnabled(kind > pkUnknown);
    actionCopyImage->setEnabled(kind >= pkAnimatedGif && kind != pkIcon);
    actionAnimationSpeed->setEnabled(animated);
    actionFrameControl->setEnabled(animated);
    actionStart->setEnabled(animated && (offerAll || !Playing()));
    actionPause->setEnabled(animated && (offerAll || Playing()));
    actionStop->setEnabled(animated && (offerAll || FDocument->AwayFromStart()));

    // A command shows checked while its dialog is open, as recorded by SetDialogOpen.
    for (QAction* command :
         {static_cast<QAction*>(actionOpenFile), static_cast<QAction*>(actionBackColor),
          static_cast<QAction*>(actionConfig), static_cast<QAction*>(actionAbout)})
        command->setChecked(FCommandsInDialog.contains(command));
    actionHideComments->setChecked(FCommentsVisible);
    // Only the comment command that would change something is enabled.
    actionHideComments->setEnabled(FCommentsVisible);
    actionShowComments->setEnabled(!FCommentsVisible);

    for (QAction* item : SpeedItems)
        item->setChecked(TagOf(item) == FSpeedIndex);
    // A zoom step or the best fit is none of the three modes: no mode shows checked.
    ZoomItems[0]->actionGroup()->setExclusionPolicy(
        FreeZoom() ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                   : QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* item : ZoomItems)
        item->setChecked(!FreeZoom() && item == ZoomItems[std::clamp<int>(FZoomMode, 0, 2)]);
    const bool hasPicture = kind > pkUnknown;
    for (QAction* zoom : {actionZoomIn, actionZoomOut, actionBestFit})
        zoom->setEnabled(hasPicture);
    actionBestFit->setChecked(FBestFit);
    actionFullScreen->setChecked(FullScreen());

    // The frame steps that lead somewhere from the frame on screen.
    for (QAction* item : FrameItems)
        item->setEnabled(animated);
    // While decoding, UpdateActionsWhileDecoding sets the frame steps, and the bounds below are
    // skipped.
    if (FDocument->ShowsFirstFrameEarly()) {
        UpdateActionsWhileDecoding();
        return;
    }
    // While playing, or for a still picture, the frame steps keep the plain animated state set
    // above.
    if (!animated || Playing())
        return;
    const int shown = ShownFrameIndex();
    const int count = FDocument->FrameCount();
    // Items 0 and 1 need a frame before the current one, and items 2 and 3 need a frame after it.
    // With 10 frames and frame 9 shown, items 2 and 3 are disabled. With nothing painted (index
    // -1), items 0 and 1 are disabled.
    FrameItems[0]->setEnabled(shown > 0);
    FrameItems[1]->setEnabled(shown > 0);
    FrameItems[2]->setEnabled(count != shown + 1);
    FrameItems[3]->setEnabled(count != shown + 1);
}

// The set holds each command whose dialog is open. Inserting or removing twice has no further
// effect.
void TformPelo::SetDialogOpen(QAction* Command, bool Open) {
    if (Open)
        FCommandsInDialog.insert(Command);
    else
        FCommandsInDialog.remove(Command);
    UpdateActions();
}

void TformPelo::actionStartExecute() {
    // Play asked for while the animation is decoded plays once it is all there.
    if (FDocument->ShowsFirstFrameEarly()) {
        // The request is only recorded here, and nothing starts yet.
        FPendingPlay = true;
        return;
    }
    if (Animated()) {
        SetPlaying(true);
        return;
    }
    // A picture that is not animated has nothing to play, so the command only beeps.
    MessageBeep();
    UpdateActions();
}

void TformPelo::actionPauseStopExecute(QObject* Sender) {
    // Tag 1 means Stop. Pause held with Shift also stops, which matches the "+Shift" hint that
    // RefreshHints gives Pause.
    const bool stop = TagOf(Sender) == 1 || IsShiftDown();
    // Stop also ends a pause, a pass played to its end and a stepped frame: each shows the first
    // frame again.
    if (!Playing() && !(stop && FDocument->AwayFromStart())) {
        // A pause asked for when nothing plays, or a stop with nothing to reset, beeps. It also
        // clears the offer-all flag, so the actions that could not act are disabled from then on.
        MessageBeep();
        FOfferEveryPlaybackAction = false;
        UpdateActions();
        return;
    }
    // Playback is paused first, then the document is stopped when Stop was asked for.
    SetPlaying(false);
    if (stop)
        FDocument->Stop();
}

int TformPelo::ShownFrameIndex() {
    return FDocument->ShownFrameIndex();
}

// Jumping to the frame already shown does nothing. Otherwise the playing state before the jump is
// kept in FWasPlaying.
void TformPelo::GoToFrame(int Index) {
    if (!Animated() || Index == ShownFrameIndex())
        return;
    FWasPlaying = Playing();
    FDocument->GoToFrame(Index);
}

void TformPelo::popupMenuControlPopup() {
    UpdateActions();
}

void TformPelo::menuControl(QObject* Sender) {
    // A step asked for while the animation is decoded is taken once it is all there.
    if (FDocument->ShowsFirstFrameEarly()) {
        // Only a step from an action is recorded, by its tag. Other senders are dropped.
        if (qobject_cast<QAction*>(Sender) != nullptr)
            PendFrameStep(TagOf(Sender));
        return;
    }
    if (!Animated()) {
        MessageBeep();
        UpdateActions();
        return;
    }
    if (qobject_cast<QAction*>(Sender) == nullptr)
        return;
    // Nothing painted yet (index -1) is treated as frame 0. Tags 1 to 4 mean first, previous, next
    // and last, and a step past either end stays on the same frame. For example, with 5 frames,
    // "next" from frame 4 targets 4, and GoToFrame then ignores it.
    const int current = std::max(ShownFrameIndex(), 0);
    const int count = FDocument->FrameCount();
    int target;
    switch (TagOf(Sender)) {
    case 1:
        target = 0;
        break;
    case 2:
        target = current > 0 ? current - 1 : current;
        break;
    case 3:
        target = current < count - 1 ? current + 1 : current;
        break;
    case 4:
        target = count - 1;
        break;
    default:
        return;
    }
    // From Still or Stopped nothing is shown by a painter: the first frame counts as shown.
    if (ShownFrameIndex() < 0 && target == 0 && !Playing())
        return;
    GoToFrame(target);
}

// Frame counts from 1 here, while the inspector counts from 0. With 12 frames, ShowFrameCounter(3)
// writes "3:12" in panel 1.
void TformPelo::ShowFrameCounter(int Frame) {
    if (FInspector != nullptr)
        FInspector->ShowFrame(Frame - 1);
    // When the document reports no frames, the count comes from the model's frame list. With no
    // model it is 0.
    const int count = FDocument->FrameCount() > 0 ? FDocument->FrameCount()
                      : Gif() != nullptr          ? Gif()->FrameList().ItemCount()
                                                  : 0;
    statusBarMain->SetPanelText(1, QStringLiteral("%1:%2").arg(Frame).arg(count));
    statusBarMain->update();
}

void TformPelo::ShowPainterFrame(TObject* Sender) {
    auto* painter = dynamic_cast<TGIFPainter*>(Sender);
    // The inspector's row follows the frame the counter would name, status bar shown or not.
    if (FInspector != nullptr && painter != nullptr && FDocument->SteppedFrame() < 0 &&
        !statusBarMain->isVisible())
        FInspector->ShowFrame(Playing() ? painter->CurrentFrame() : painter->PaintedFrame());
    // The status bar is left alone when it is hidden, when the sender is not a painter, or while a
    // stepped frame is shown, since ShowSteppedPicture sets the counter then.
    if (painter == nullptr || !statusBarMain->isVisible() || FDocument->SteppedFrame() >= 0)
        return;
    // A painter with no current frame clears the counter.
    if (painter->CurrentFrame() < 0)
        statusBarMain->SetPanelText(1, QString());
    else if (Playing())
        ShowFrameCounter(painter->CurrentFrame() + 1);
    else if (painter->PaintedFrame() >= 0)
        // A frame announced after a pause is not painted until playing resumes.
        ShowFrameCounter(painter->PaintedFrame() + 1);
}

// When the painter finishes the last frame and looping is off, the pause action is triggered, just
// as a user click would. With 8 frames, this happens after frame index 7.
void TformPelo::FrameDone(TObject* Sender) {
    auto* painter = dynamic_cast<TGIFPainter*>(Sender);
    if (painter == nullptr || Gif() == nullptr)
        return;
    if (painter->CurrentFrame() + 1 == Gif()->FrameList().ItemCount() && !PrefLoop())
        actionPause->trigger();
}

void TformPelo::SetSpeedIndex(int Index) {
    // Once the window is shown, choosing the current speed does nothing. Before that, the speed is
    // applied even when unchanged.
    if (Index == FSpeedIndex && FShown)
        return;
    // The icon index stays 0 unless some speed item carries the tag Index.
    int image = 0;
    for (QAction* item : SpeedItems)
        if (TagOf(item) == Index)
            image = Index;
    FSpeedIndex = Index;
    UpdateActions();
    // An index out of range is still stored in FSpeedIndex, but it plays at 100%.
    const int percent = SpeedPercent(Index);
    DefaultPlaybackSpeed = percent;
    FDocument->SetPlaybackSpeed(percent);
    if (FInspector != nullptr)
        FInspector->RefreshTiming();
    // The speed button's icon changes only when that icon was loaded.
    if (!FSpeedIcons[image].isNull())
        actionAnimationSpeed->setIcon(FSpeedIcons[image]);
    if (FShown)
        RefreshHints();
}

void TformPelo::menuChangeSpeed(QObject* Sender) {
    if (qobject_cast<QAction*>(Sender) == nullptr) {
        MessageBeep();
        return;
    }
    SetSpeedIndex(TagOf(Sender));
}

// --- View layout ---

void TformPelo::LayoutPicture() {
    // Panel 0 takes the width the other two panels leave, and never less than 0.
    statusBarMain->SetPanelWidth(
        0, std::max(0, width() - statusBarMain->Panel(1).Width - statusBarMain->Panel(2).Width));
    const int pictureWidth = PictureWidth();
    const int pictureHeight = PictureHeight();
    // With nothing to show, the content just fills the viewport.
    if (Kind() == pkEmpty || Kind() == pkUnknown || pictureWidth == 0 || pictureHeight == 0) {
        scrollContent->resize(scrollBoxImage->viewport()->size());
        return;
    }
    // The client area of the scroll box, without the scroll bars the picture will need.
    const QSize area = scrollBoxImage->size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int clientWidth = area.width();
    int clientHeight = area.height();
    QSize picture;
    int left = 0;
    int top = 0;
    // A zoom step or the best fit lays out as actual size does, at its own zoom.
    LayoutFreeZoom(pictureWidth, pictureHeight);
    switch (FreeZoom() ? zmActualSize : FZoomMode) {
    case zmActualSize:
        picture = imagePreview->ZoomedSize();
        // A horizontal bar takes height, which can call for a vertical bar. That takes width,
        // which can call for a horizontal bar, so the test runs twice. With an area of 400x300, a
        // bar of 16 and a picture of 410x290: 410 > 400 gives a client height of 284, and 290 >
        // 284 then gives a client width of 384.
        for (int pass = 0; pass < 2; ++pass) {
            if (picture.width() > clientWidth)
                clientHeight = area.height() - bar;
            if (picture.height() > clientHeight)
                clientWidth = area.width() - bar;
        }
        // A picture smaller than the client area is centred: 200 wide in 384 gives left = 92.
        left = picture.width() < clientWidth ? (clientWidth - picture.width()) / 2 : 0;
        top = picture.height() < clientHeight ? (clientHeight - picture.height()) / 2 : 0;
        break;
    case zmFitWidth:
        // The height keeps the picture's proportions. A 400x500 picture in a 400x300 area becomes
        // 500 tall, too tall, so it is redone at width 384 and becomes 480 tall.
        picture = QSize(clientWidth, qRound(double(pictureHeight) * clientWidth / pictureWidth));
        if (picture.height() > clientHeight) {
            clientWidth = area.width() - bar;
            picture =
                QSize(clientWidth, qRound(double(pictureHeight) * clientWidth / pictureWidth));
        }
        top = std::max(0, (clientHeight - picture.height()) / 2);
        break;
    case zmFitHeight:
        // The same as fit width, with the roles of width and height swapped.
        picture = QSize(qRound(double(pictureWidth) * clientHeight / pictureHeight), clientHeight);
        if (picture.width() > clientWidth) {
            clientHeight = area.height() - bar;
            picture =
                QSize(qRound(double(pictureWidth) * clientHeight / pictureHeight), clientHeight);
        }
        left = std::max(0, (clientWidth - picture.width()) / 2);
        break;
    }
    // The content is at least as large as the client area, so the background fills it. It grows
    // past the client area when the picture does, which gives the scroll range.
    imagePreview->setGeometry(left, top, picture.width(), picture.height());
    scrollContent->resize(std::max(clientWidth, left + picture.width()),
                          std::max(clientHeight, top + picture.height()));
}

// Choosing the current mode does nothing once the window is shown, unless a free zoom is active:
// choosing a mode always leaves a zoom step or the best fit. Any mode resets the step zoom, clears
// the best fit and returns the preview to zoom 1.
void TformPelo::SetZoomMode(TZoomMode Mode) {
    if (Mode == FZoomMode && FShown && !FreeZoom())
        return;
    FZoomMode = Mode;
    FStepZoom = 0;
    FBestFit = false;
    imagePreview->SetZoom(1);
    UpdateActions();
    if (Mode >= 0 && Mode < 3 && !FZoomIcons[Mode].isNull())
        actionZoom->setIcon(FZoomIcons[Mode]);
    // The fit modes stretch the picture to the computed geometry, while actual size lets the
    // preview take its zoomed size.
    imagePreview->SetStretch(Mode != zmActualSize);
    imagePreview->SetAutoSize(Mode == zmActualSize);
    LayoutPicture();
    if (FShown)
        RefreshHints();
}

void TformPelo::mniZoomClick(QObject* Sender) {
    if (qobject_cast<QAction*>(Sender) == nullptr) {
        MessageBeep();
        return;
    }
    SetZoomMode(static_cast<TZoomMode>(TagOf(Sender)));
}

// The window, the content and the viewport all get the colour, so no area keeps the old
// background. The preview and the document take it as their fill.
void TformPelo::SetBackColor(TColor Color) {
    if (Color == FBackColor && FShown)
        return;
    FBackColor = Color;
    QPalette palette = scrollBoxImage->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(ColorToQRgb(Color)));
    scrollBoxImage->setPalette(palette);
    scrollContent->setPalette(palette);
    scrollBoxImage->viewport()->setPalette(palette);
    imagePreview->SetBackColor(Color);
    FDocument->SetFillColor(Color);
    if (Kind() == pkAnimatedGif && Gif() != nullptr) {
        // The resting frame was composed again on the new background.
        ShowSteppedPicture();
        imagePreview->update();
    }
    if (FShown)
        RefreshHints();
}

void TformPelo::SetPickMode(bool On) {
    FPickMode = On;
    if (On) {
        // The pick cursor's hot spot is at (1, 30) in its pixmap. The mouse is released only when
        // this window holds the grab, so a grab held by another widget is left alone.
        grabMouse(QCursor(QPixmap(QStringLiteral(":/cursors/pickcolor.png")), 1, 30));
    } else if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
    kx_AppliHint(QString());
    if (toolButtonBackColor != nullptr) {
        // The background colour button becomes checkable and shows whether pick mode is on.
        toolButtonBackColor->setCheckable(true);
        toolButtonBackColor->setChecked(On);
    }
}

// The comment command and its shortcut are handled as Start and Pause are: one tool button shows
// the action that would change something, and only that action holds the comments shortcut.
void TformPelo::SetCommentsVisible(bool Visible) {
    if (Visible == FCommentsVisible && FShown)
        return;
    FCommentsVisible = Visible;
    if (toolButtonComments != nullptr)
        BindToolButton(*toolButtonComments, Visible ? actionHideComments : actionShowComments);
    (Visible ? actionHideComments : actionShowComments)->setShortcut(FCommentsShortCut);
    (Visible ? actionShowComments : actionHideComments)->setShortcut(QKeySequence());
    UpdateActions();
    panelMemo->setVisible(Visible);
    // Focus moves to the comments only after the window is shown.
    if (Visible && FShown)
        memoComments->setFocus(Qt::OtherFocusReason);
    LayoutPicture();
}

void TformPelo::actionShowCommentsExecute() {
    SetCommentsVisible(true);
}

void TformPelo::actionHideCommentsExecute() {
    SetCommentsVisible(false);
}

// Resizes the window to fit the picture at its current zoom. It does nothing while the window is
// minimised, maximised or full screen.
void TformPelo::FitWindowToPicture() {
    if (!FShown || isMinimized() || isMaximized() || FullScreen())
        return;
    // When the window has no screen, a fixed 1024x768 rectangle stands in for the desktop.
    const QRect desktop =
        screen() != nullptr ? screen()->virtualGeometry() : QRect(0, 0, 1024, 768);
    const int buttons = static_cast<int>(toolBarMain->actions().size());
    const QSize button = toolButtonOpenFile->sizeHint();
    int minWidth;
    int minHeight;
    // With the toolbar on top, the window is at least wide enough for every toolbar button and a
    // quarter of the desktop tall. With the toolbar at the side, it is tall enough for every
    // button plus the status bar and a quarter of the desktop wide.
    if (FToolBarPosition == tbpTop) {
        minWidth = buttons * button.width() + 2 * toolBarMain->contentsMargins().left();
        minHeight = desktop.height() / 4;
    } else {
        minHeight = buttons * button.height() + 2 * toolBarMain->contentsMargins().top() +
                    statusBarMain->height();
        minWidth = desktop.width() / 4;
    }
    // -1 leaves the computed minimum in place. Any other value overrides it.
    if (FMinClientWidth != -1)
        minWidth = FMinClientWidth;
    if (FMinClientHeight != -1)
        minHeight = FMinClientHeight;

    int h = 0;
    int w = 0;
    switch (FreeZoom() ? zmActualSize : FZoomMode) {
    case zmActualSize: {
        // In the window's units: on a scaled screen a picture at actual size takes fewer of
        // them than it has pixels. The best fit sizes the window for the picture at actual size.
        const double scale = (FBestFit ? 1.0 : ShownZoom()) / devicePixelRatioF();
        // Subtracting 1e-6 stops a product that should be exact from being rounded up by
        // floating-point error. For example, 300 pixels at zoom 1 on a screen scaled by 1.5 give
        // 200, not 201.
        h = qCeil(PictureHeight() * scale - 1e-6);
        w = qCeil(PictureWidth() * scale - 1e-6);
        break;
    }
    // In the fit modes only the other dimension comes from the preview. The one left at 0 keeps
    // the window's current size in that dimension.
    case zmFitWidth:
        h = imagePreview->height();
        break;
    case zmFitHeight:
        w = imagePreview->width();
        break;
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int neededHeight =
        h + (FCommentsVisible ? panelMemo->height() + splitterHor->handleWidth() : 0) +
        (FToolBarPosition == tbpTop ? toolBarMain->height() : 0) +
        statusBarMain->sizeHint().height() + bevelMainBottom->height() + bevelMainTop->height() +
        bar + 16;
    const int neededWidth = w + (FToolBarPosition == tbpTop ? 0 : toolBarMain->width()) + bar + 20 +
                            InspectorShownWidth();
    const int targetHeight = std::max(minHeight, neededHeight);
    const int targetWidth = std::max(minWidth, neededWidth);

    FSizing = true;
    QSize client = size();
    // Only a dimension that the zoom mode gives is changed.
    if (h > 0)
        client.setHeight(targetHeight);
    if (w > 0)
        client.setWidth(targetWidth);
    // A picture larger than the screen gets the work area, its title bar and borders included.
    const QRect work = GetWorkArea();
    const QMargins frame = FrameMargins();
    // The size is capped at the work area less the window frame.
    if (!work.isEmpty())
        client = client.boundedTo(work.size().shrunkBy(frame));
    const bool changed = client != size();
    if (changed) {
        // The counter is raised only for the duration of this resize.
        ++FProgrammaticGeometry;
        resize(client);
        --FProgrammaticGeometry;
    }
    // The frame is kept inside the work area even when the size did not change.
    KeepFrameInWorkArea();
    FSizing = false;
    if (changed) {
        // The layout, the optional centring and the caption follow only an actual resize.
        FormResize();
        if (PrefAutoCenter())
            timerAutoCenterTimer();
        RefreshCaption();
    }
}

// Each TTagAction with non-blank text gets its text and shortcut as its tooltip. The four pairs
// below also name the command that Shift gives.
void TformPelo::RefreshHints() {
    for (QAction* action : actions()) {
        if (qobject_cast<TTagAction*>(action) == nullptr || IsBlank(action->text()))
            continue;
        action->setToolTip(HintWithShortCut(*action));
    }
    const auto shiftVariant = [](QAction* First, QAction* Second) {
        First->setToolTip(HintWithShortCut(*First) + QStringLiteral("\r\n") +
                          StripAccel(Second->text()).trimmed() + QStringLiteral(" (+Shift)"));
    };
    shiftVariant(actionOpenFile, actionOpenFilePreview);
    shiftVariant(actionPause, actionStop);
    shiftVariant(actionBackColor, actionPickBackColor);
    shiftVariant(actionConfig, actionSaveWinSize);

    // The open dialogs' filter: every extension registered, each kind with its own, and a
    // choice that hides nothing.
    QStringList allPatterns;
    QString kindFilters;
    // Each kind with extensions adds "name (*.ext)|*.ext|". The first entry holds every extension
    // once, even one shared by several kinds, and the filter ends with a choice that matches any
    // file. The result is kept in FOpenFilter.
    for (int kind = 0; kind < PictureKindCount; ++kind) {
        QStringList kindPatterns;
        for (const std::string& extension : KindFileExtensions(static_cast<TPictureKind>(kind)))
            kindPatterns << QStringLiteral("*.%1").arg(QString::fromStdString(extension));
        if (kindPatterns.isEmpty())
            continue;
        for (const QString& pattern : kindPatterns)
            if (!allPatterns.contains(pattern))
                allPatterns << pattern;
        const QString patterns = kindPatterns.join(QStringLiteral("; "));
        kindFilters +=
            QStringLiteral("%1 (%2)|%2|").arg(KindName(static_cast<TPictureKind>(kind)), patterns);
    }
    const QString patterns = allPatterns.join(QStringLiteral("; "));
    QString filter =
        QStringLiteral("%1 (%2)|%2|")
            .arg(FTexts.Text(QStringLiteral("ImageName"), QStringLiteral("AllImage")), patterns) +
        kindFilters +
        QStringLiteral("%1 (*)|*")
            .arg(FTexts.Text(QStringLiteral("ImageName"), QStringLiteral("AllFiles")));
    FOpenFilter = filter;

    const QString current =
        FTexts.Text(QStringLiteral("Specifications"), QStringLiteral("Current"));
    // The background button's hint adds the current colour as two hex digits per channel: red 255,
    // green 128 and blue 0 read "ff.80.00".
    toolButtonBackColor->setProperty(
        "Hint",
        actionBackColor->toolTip() + QStringLiteral("\r\n") +
            QString::asprintf("%s RGB: %.2x.%.2x.%.2x", current.toUtf8().constData(),
                              ColorRed(FBackColor), ColorGreen(FBackColor), ColorBlue(FBackColor)));
    // The speed button's hint adds the current speed in percent, and the zoom button's hint adds
    // the current zoom caption.
    toolButtonSpeed->setProperty(
        "Hint", actionAnimationSpeed->toolTip() + QStringLiteral("\r\n") +
                    QStringLiteral("%1: %2%").arg(current, QString::number(DefaultPlaybackSpeed)));
    const QString zoomCaption = ZoomCaption();
    toolButtonZoom->setProperty("Hint", actionZoom->toolTip() + QStringLiteral("\r\n") +
                                            QStringLiteral("%1: %2").arg(current, zoomCaption));
}
