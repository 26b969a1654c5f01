// Playing an animated GIF (start, pause, stop, frame steps, speed) and the view around the
// picture (zoom, background, comments, fitting the window, hints).
#include <cstring>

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

#include "gif/frame_seeker.h"
#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "support/utilities.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

constexpr std::array<int, 5> SpeedPercents = {25, 50, 100, 200, 300};

int SpeedPercent(int Index) {
    return Index >= 0 && Index < 5 ? SpeedPercents[Index] : 100;
}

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
    for (QAction* bound : Button.actions())
        if (bound != Action)
            Button.removeAction(bound);
    Button.setDefaultAction(Action);
}

// Copies Source's pixels into Bitmap when both have the same size and layout; false otherwise.
bool CopyPixels(TBitmap& Bitmap, const QImage& Source) {
    if (Source.isNull() || Bitmap.Image().size() != Source.size() ||
        Bitmap.Image().format() != Source.format())
        return false;
    const auto bytes = static_cast<size_t>(std::min<qsizetype>(
        static_cast<qsizetype>(Bitmap.BytesPerScanLine()), Source.bytesPerLine()));
    for (int y = 0; y < Source.height(); ++y)
        std::memcpy(Bitmap.ScanLine(y), Source.constScanLine(y), bytes);
    return true;
}

// The paused view painter goes on after a step from the picture the seeker composed for frame
// Index, not from the frame it last painted itself: its target (the image's composite bitmap)
// and its compose buffer receive the seeker's picture and buffer after Index.
void SeedViewPainter(TGIFImage& Gif, TGIFFrameSeeker& Seeker, int Index) {
    const TBitmap* shown = Seeker.Composite(Index);
    if (shown == nullptr || Seeker.CurrentIndex() != Index)
        return;
    auto list = Gif.PainterList().LockList();
    TGIFPainter* painter = Gif.ViewPainter();
    TBitmap* composite = Gif.CompositeBitmap();
    if (painter == nullptr || composite == nullptr ||
        painter->TargetCanvas() != &composite->Canvas())
        return;
    if (!CopyPixels(*composite, shown->Image()))
        return;
    if (TBitmap* compose = painter->ComposeBuffer())
        CopyPixels(*compose, Seeker.ComposeAfter());
    painter->SetPreviousDisposal(Seeker.DisposalAfter());
    painter->SetPaintedFrame(Index);
}

} // namespace

// --- Playback ---

void TformPelo::SetPlaying(bool Run) {
    if ((Run == FPlaying && FShown) || FDestroying)
        return;
    FPlaying = Run;
    if (!Run) {
        if (FKind == pkAnimatedGif && FGif != nullptr)
            FGif->PauseAllPainters();
        BindToolButton(*toolButtonStartStop, actionStart);
        actionStart->setShortcut(FPlayShortCut);
        actionPause->setShortcut(QKeySequence());
    } else {
        if (FKind == pkAnimatedGif && FGif != nullptr) {
            if (FSteppedFrame >= 0 && FSeeker && (FGif->DrawFlags() & dfAnimate))
                SeedViewPainter(*FGif, *FSeeker, FSteppedFrame);
            FSteppedFrame = -1;
            imagePreview->SetOverlay(QImage());
            if (FGif->DrawFlags() & dfAnimate) {
                FGif->ResumeAllPainters();
            } else {
                FGif->SetDrawFlags(FGif->DrawFlags() | dfAnimate);
                FGif->ResumeAllPainters();
            }
        }
        BindToolButton(*toolButtonStartStop, actionPause);
        actionPause->setShortcut(FPlayShortCut);
        actionStart->setShortcut(QKeySequence());
    }
    actionStart->setEnabled(!FPlaying);
    actionPause->setEnabled(FPlaying);
    actionStop->setEnabled(FPlaying || AwayFromStart());
    // A painter paused between announcing a frame and painting it leaves the frame before on
    // screen: the counter tells the frame a step goes on from.
    if (!FPlaying && FSteppedFrame < 0)
        if (const int shown = ShownFrameIndex(); shown >= 0)
            ShowFrameCounter(shown + 1);
    if (FShown)
        RefreshHints();
}

bool TformPelo::AwayFromStart() const {
    // Without dfAnimate the first frame is drawn as a still picture: nothing to stop.
    return FKind == pkAnimatedGif && FGif != nullptr && (FGif->DrawFlags() & dfAnimate);
}

void TformPelo::actionStartExecute() {
    if (FKind == pkAnimatedGif) {
        SetPlaying(true);
        return;
    }
    MessageBeep();
    actionStart->setEnabled(false);
}

void TformPelo::actionPauseStopExecute(QObject* Sender) {
    const bool stop = TagOf(Sender) == 1 || IsShiftDown();
    // Stop also ends a pause, a pass played to its end and a stepped frame: each shows the first
    // frame again.
    if (!FPlaying && !(stop && AwayFromStart())) {
        MessageBeep();
        actionStop->setEnabled(AwayFromStart());
        actionPause->setEnabled(false);
        return;
    }
    SetPlaying(false);
    if (stop) {
        if (FGif != nullptr)
            FGif->SetDrawFlags(FGif->DrawFlags() & ~dfAnimate);
        FSteppedFrame = -1;
        imagePreview->SetOverlay(QImage());
        ShowFrameCounter(1);
        actionStop->setEnabled(false);
    }
}

int TformPelo::ShownFrameIndex() {
    if (FKind != pkAnimatedGif || FGif == nullptr)
        return -1;
    if (FSteppedFrame >= 0)
        return FSteppedFrame;
    // What the painter's target holds, not the frame it waits to show next: a step goes on from
    // the frame on screen.
    auto list = FGif->PainterList().LockList();
    const TGIFPainter* painter = FGif->ViewPainter();
    if (painter == nullptr && !list->empty())
        painter = list->front();
    return painter != nullptr ? painter->PaintedFrame() : -1;
}

void TformPelo::GoToFrame(int Index) {
    if (FKind != pkAnimatedGif || FGif == nullptr || Index == ShownFrameIndex())
        return;
    FWasPlaying = FPlaying;
    const int target = std::clamp(Index, 0, FGif->FrameList().ItemCount() - 1);
    if (FWasPlaying) {
        // Playing goes on from the chosen frame, laid on the picture playback shows before it.
        SetPlaying(false);
        if (target > 0) {
            if (!FSeeker)
                FSeeker = std::make_unique<TGIFFrameSeeker>(*FGif, FGif->DrawFlags(), FBackColor);
            if (FSeeker->Composite(target - 1) != nullptr)
                SeedViewPainter(*FGif, *FSeeker, target - 1);
        }
        {
            auto list = FGif->PainterList().LockList();
            if (!list->empty())
                list->front()->SetCurrentFrame(target);
        }
        SetPlaying(true);
        return;
    }
    // Resting: the exact picture plain playback shows at that frame, composed by the seeker; the
    // painter, when there is one, goes on from there when playing resumes.
    FGif->SetDrawFlags(FGif->DrawFlags() | dfAnimate);
    {
        // Suspensions count: a painter paused already would need two resumes to play again.
        auto list = FGif->PainterList().LockList();
        for (TGIFPainter* painter : *list)
            if (!painter->Suspended())
                painter->Suspend();
    }
    ShowSteppedFrame(target);
    actionStop->setEnabled(AwayFromStart());
}

void TformPelo::ShowSteppedFrame(int Index) {
    if (!FSeeker)
        FSeeker = std::make_unique<TGIFFrameSeeker>(*FGif, FGif->DrawFlags(), FBackColor);
    const TBitmap* composite = FSeeker->Composite(Index);
    if (composite == nullptr)
        return;
    FSteppedFrame = Index;
    imagePreview->SetOverlay(composite->Image().copy());
    {
        auto list = FGif->PainterList().LockList();
        if (!list->empty())
            list->front()->SetCurrentFrame((Index + 1) % FGif->FrameList().ItemCount());
    }
    ShowFrameCounter(Index + 1);
}

void TformPelo::StartSeekerPreparation() {
    if (FKind != pkAnimatedGif || FGif == nullptr || FDestroying)
        return;
    if (!FSeeker)
        FSeeker = std::make_unique<TGIFFrameSeeker>(*FGif, FGif->DrawFlags(), FBackColor);
    timerPrepareSeeker.start();
}

void TformPelo::timerPrepareSeekerTimer() {
    // Short slices keep the window and a playing animation responsive meanwhile.
    constexpr int sliceMs = 10;
    if (!FSeeker || FSeeker->Prepare(sliceMs))
        timerPrepareSeeker.stop();
}

void TformPelo::DropSeeker() {
    timerPrepareSeeker.stop();
    FSeeker.reset();
    FSteppedFrame = -1;
    imagePreview->SetOverlay(QImage());
}

void TformPelo::popupMenuControlPopup() {
    const bool animated = FKind == pkAnimatedGif;
    for (QAction* item : FrameItems)
        item->setEnabled(animated);
    if (!animated || FPlaying)
        return;
    const int shown = ShownFrameIndex();
    const int count = FGif->FrameList().ItemCount();
    FrameItems[0]->setEnabled(shown > 0);
    FrameItems[1]->setEnabled(shown > 0);
    FrameItems[2]->setEnabled(count != shown + 1);
    FrameItems[3]->setEnabled(count != shown + 1);
}

void TformPelo::menuControl(QObject* Sender) {
    if (FKind != pkAnimatedGif || FGif == nullptr) {
        actionFrameControl->setEnabled(false);
        MessageBeep();
        return;
    }
    if (qobject_cast<QAction*>(Sender) == nullptr)
        return;
    const int current = std::max(ShownFrameIndex(), 0);
    const int count = FGif->FrameList().ItemCount();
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
    if (ShownFrameIndex() < 0 && target == 0 && !FPlaying)
        return;
    GoToFrame(target);
}

void TformPelo::ShowFrameCounter(int Frame) {
    const int count = FGif != nullptr ? FGif->FrameList().ItemCount() : 0;
    statusBarMain->SetPanelText(1, QStringLiteral("%1:%2").arg(Frame).arg(count));
    statusBarMain->update();
}

void TformPelo::ShowPainterFrame(TObject* Sender) {
    auto* painter = dynamic_cast<TGIFPainter*>(Sender);
    if (painter == nullptr || !statusBarMain->isVisible() || FSteppedFrame >= 0)
        return;
    if (painter->CurrentFrame() < 0)
        statusBarMain->SetPanelText(1, QString());
    else if (FPlaying)
        ShowFrameCounter(painter->CurrentFrame() + 1);
    else if (painter->PaintedFrame() >= 0)
        // A frame announced after a pause is not painted until playing resumes.
        ShowFrameCounter(painter->PaintedFrame() + 1);
}

void TformPelo::FrameDone(TObject* Sender) {
    auto* painter = dynamic_cast<TGIFPainter*>(Sender);
    if (painter == nullptr || FGif == nullptr)
        return;
    if (!FStepPending) {
        if (painter->CurrentFrame() + 1 == FGif->FrameList().ItemCount() && !PrefLoop())
            actionPause->trigger();
        return;
    }
    FStepPending = false;
    SetPlaying(false);
    ShowPainterFrame(painter);
}

void TformPelo::SetSpeedIndex(int Index) {
    if (Index == FSpeedIndex && FShown)
        return;
    int image = 0;
    for (QAction* item : SpeedItems) {
        item->setChecked(TagOf(item) == Index);
        if (TagOf(item) == Index)
            image = Index;
    }
    FSpeedIndex = Index;
    const int percent = SpeedPercent(Index);
    DefaultPlaybackSpeed = percent;
    if (FKind == pkAnimatedGif && FGif != nullptr)
        FGif->SetPlaybackSpeed(percent);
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
    statusBarMain->SetPanelWidth(
        0, std::max(0, width() - statusBarMain->Panel(1).Width - statusBarMain->Panel(2).Width));
    if (FKind == pkEmpty || FKind == pkUnknown || FPictureWidth == 0 || FPictureHeight == 0) {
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
    switch (FZoomMode) {
    case zmActualSize:
        picture = QSize(FPictureWidth, FPictureHeight);
        for (int pass = 0; pass < 2; ++pass) {
            if (picture.width() > clientWidth)
                clientHeight = area.height() - bar;
            if (picture.height() > clientHeight)
                clientWidth = area.width() - bar;
        }
        left = picture.width() < clientWidth ? (clientWidth - picture.width()) / 2 : 0;
        top = picture.height() < clientHeight ? (clientHeight - picture.height()) / 2 : 0;
        break;
    case zmFitWidth:
        picture = QSize(clientWidth, qRound(double(FPictureHeight) * clientWidth / FPictureWidth));
        if (picture.height() > clientHeight) {
            clientWidth = area.width() - bar;
            picture =
                QSize(clientWidth, qRound(double(FPictureHeight) * clientWidth / FPictureWidth));
        }
        top = std::max(0, (clientHeight - picture.height()) / 2);
        break;
    case zmFitHeight:
        picture =
            QSize(qRound(double(FPictureWidth) * clientHeight / FPictureHeight), clientHeight);
        if (picture.width() > clientWidth) {
            clientHeight = area.height() - bar;
            picture =
                QSize(qRound(double(FPictureWidth) * clientHeight / FPictureHeight), clientHeight);
        }
        left = std::max(0, (clientWidth - picture.width()) / 2);
        break;
    }
    imagePreview->setGeometry(left, top, picture.width(), picture.height());
    scrollContent->resize(std::max(clientWidth, left + picture.width()),
                          std::max(clientHeight, top + picture.height()));
}

void TformPelo::SetZoomMode(TZoomMode Mode) {
    if (Mode == FZoomMode && FShown)
        return;
    FZoomMode = Mode;
    if (Mode >= 0 && Mode < 3) {
        ZoomItems[Mode]->setChecked(true);
        if (!FZoomIcons[Mode].isNull())
            actionZoom->setIcon(FZoomIcons[Mode]);
    }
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
    if (FKind == pkAnimatedGif && FGif != nullptr) {
        FGif->SetFillColor(Color);
        FGif->StopViewPainter();
        if (FSeeker) {
            // The resting frame is composed again on the new background.
            const int shown = FSteppedFrame;
            FSeeker.reset();
            if (shown >= 0)
                ShowSteppedFrame(shown);
            StartSeekerPreparation();
        }
        imagePreview->update();
    }
    if (FShown)
        RefreshHints();
}

void TformPelo::SetPickMode(bool On) {
    FPickMode = On;
    if (On) {
        grabMouse(QCursor(QPixmap(QStringLiteral(":/cursors/pickcolor.png")), 1, 30));
    } else if (QWidget::mouseGrabber() == this) {
        releaseMouse();
    }
    kx_AppliHint(QString());
    if (toolButtonBackColor != nullptr) {
        toolButtonBackColor->setCheckable(true);
        toolButtonBackColor->setChecked(On);
    }
}

void TformPelo::SetCommentsVisible(bool Visible) {
    if (Visible == FCommentsVisible && FShown)
        return;
    FCommentsVisible = Visible;
    if (toolButtonComments != nullptr)
        BindToolButton(*toolButtonComments, Visible ? actionHideComments : actionShowComments);
    (Visible ? actionHideComments : actionShowComments)->setShortcut(FCommentsShortCut);
    (Visible ? actionShowComments : actionHideComments)->setShortcut(QKeySequence());
    actionHideComments->setChecked(Visible);
    actionHideComments->setEnabled(Visible);
    actionShowComments->setEnabled(!Visible);
    panelMemo->setVisible(Visible);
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

void TformPelo::FitWindowToPicture() {
    if (!FShown || isMinimized() || isMaximized())
        return;
    const QRect desktop =
        screen() != nullptr ? screen()->virtualGeometry() : QRect(0, 0, 1024, 768);
    const int buttons = static_cast<int>(toolBarMain->actions().size());
    const QSize button = toolButtonOpenFile->sizeHint();
    int minWidth;
    int minHeight;
    if (FToolBarPosition == tbpTop) {
        minWidth = buttons * button.width() + 2 * toolBarMain->contentsMargins().left();
        minHeight = desktop.height() / 4;
    } else {
        minHeight = buttons * button.height() + 2 * toolBarMain->contentsMargins().top() +
                    statusBarMain->height();
        minWidth = desktop.width() / 4;
    }
    if (FMinClientWidth != -1)
        minWidth = FMinClientWidth;
    if (FMinClientHeight != -1)
        minHeight = FMinClientHeight;

    int h = 0;
    int w = 0;
    switch (FZoomMode) {
    case zmActualSize:
        h = FPictureHeight;
        w = FPictureWidth;
        break;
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
    const int neededWidth = w + (FToolBarPosition == tbpTop ? 0 : toolBarMain->width()) + bar + 20;
    const int targetHeight = std::max(minHeight, neededHeight);
    const int targetWidth = std::max(minWidth, neededWidth);

    FSizing = true;
    QSize client = size();
    if (h > 0)
        client.setHeight(targetHeight);
    if (w > 0)
        client.setWidth(targetWidth);
    // A picture larger than the screen gets the work area, its title bar and borders included.
    const QRect work = GetWorkArea();
    const QMargins frame = FrameMargins();
    if (!work.isEmpty())
        client = client.boundedTo(work.size().shrunkBy(frame));
    const bool changed = client != size();
    if (changed) {
        ++FProgrammaticGeometry;
        resize(client);
        --FProgrammaticGeometry;
    }
    KeepFrameInWorkArea();
    FSizing = false;
    if (changed) {
        FormResize();
        if (PrefAutoCenter())
            timerAutoCenterTimer();
        RefreshCaption();
    }
}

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

    // The open dialogs' filter.
    QString patterns;
    for (int kind = 0; kind < PictureKindCount; ++kind) {
        const QString extension = QLatin1String(KindExtensions[kind]);
        if (extension.isEmpty())
            continue;
        const QString pattern = QStringLiteral("*.%1;").arg(extension);
        if (patterns.contains(pattern))
            continue;
        if (!patterns.isEmpty())
            patterns += QLatin1Char(' ');
        patterns += pattern;
    }
    patterns.chop(1);
    QString filter = QStringLiteral("%1 (%2)|%2|")
                         .arg(FTexts.value(QStringLiteral("imagename/allimage")), patterns);
    for (int kind = 0; kind < PictureKindCount; ++kind) {
        const QString extension = QLatin1String(KindExtensions[kind]);
        if (!extension.isEmpty())
            filter += QStringLiteral("%1 (*.%2)|*.%2|")
                          .arg(KindName(static_cast<TPictureKind>(kind)), extension);
    }
    filter.chop(1);
    FOpenFilter = filter;

    const QString current = FTexts.value(QStringLiteral("specifications/current"));
    toolButtonBackColor->setProperty(
        "Hint",
        actionBackColor->toolTip() + QStringLiteral("\r\n") +
            QString::asprintf("%s RGB: %.2x.%.2x.%.2x", current.toUtf8().constData(),
                              ColorRed(FBackColor), ColorGreen(FBackColor), ColorBlue(FBackColor)));
    toolButtonSpeed->setProperty(
        "Hint", actionAnimationSpeed->toolTip() + QStringLiteral("\r\n") +
                    QStringLiteral("%1: %2%").arg(current, QString::number(DefaultPlaybackSpeed)));
    const QString zoomCaption =
        FZoomMode >= 0 && FZoomMode < 3 ? StripAccel(ZoomItems[FZoomMode]->text()) : QString();
    toolButtonZoom->setProperty("Hint", actionZoom->toolTip() + QStringLiteral("\r\n") +
                                            QStringLiteral("%1: %2").arg(current, zoomCaption));
}
