// OpenPicture: a picture enters or leaves the main window; what the window says about it.
//
// The document reads and decodes the file on a worker thread while this thread goes on answering
// the user and painting, in an event loop of its own until the document hands the picture over.
// What stays on this thread is what touches widgets or asks the user: the wait cursor, the
// progress bar in the status line, the failure boxes and their line on standard error, the
// comments panel, the tooltip and the frame counter (widgets belong to the thread that made
// them, and a box waits for its answer in this thread's event loop). A picture asked for
// meanwhile (dropped, chosen, closed) and the closing of the window wait for OpenPicture to end,
// so that it keeps its order: the window is empty, the picture is read, then shown or refused,
// and a window never closes under it (a window closed inside its own show, where a picture named
// at start-up is opened, would be shown again by Qt and keep the program running).
#include <algorithm>
#include <array>
#include <cstdio>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>

#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/progress.h"
#include "support/message_boxes.h"
#include "support/text_utilities.h"
#include "support/wait_cursor.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// The box, and a line on standard error: started from a terminal or a script, the program says
// why its window stays empty also where no one sees the box.
void ReportFailedOpen(const QString& Reason, const QString& Path) {
    // Written before the box, which waits for its answer.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(Path)),
                 qPrintable(Reason));
    std::fflush(stderr);
    ShowError({Reason, Path});
}

} // namespace

void TformPelo::OpenPicture(const QString& Name) {
    if (FOpening) {
        FPendingOpen = Name;
        return;
    }
    FOpening = true;
    // Opening the path shown already reads it again: the file may have changed on disk, and
    // nothing made from the old content (the decoded frames, the seeker's states) may stay.
    SetPlaying(false);
    ClosePicture();
    ShowPicture();
    if (!IsBlank(Name)) {
        const QString fullPath = QFileInfo(Name).absoluteFilePath();
        FollowInFolder(fullPath);
        LoadPicture(fullPath);
        ShowPicture();
        RunPendingFrameCommands();
        BrowseOpened();
    }
    FOpening = false;

    if (FPendingOpen) {
        const QString next = *std::exchange(FPendingOpen, std::nullopt);
        OpenPicture(next);
    } else if (std::exchange(FCloseAfterOpen, false)) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void TformPelo::ShowPicture() {
    if (FDestroying)
        return;
    UpdateActions();
    if (Kind() > pkUnknown) {
        LayoutPicture();
        if (PrefSizeToImage())
            FitWindowToPicture();
    }
    imagePreview->update();
    if (Animated() && PrefAutoPlay())
        SetPlaying(true);
    // The seeker's idle-time preparation renders frames and keeps screen-sized states: it waits
    // until the first frame is on screen rather than delay it.
    if (Kind() == pkAnimatedGif)
        connect(imagePreview, &TPictureControl::PicturePainted, FDocument.get(),
                &TPictureDocument::StartSeekerPreparation,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    RefreshCaption();
}

void TformPelo::ClosePicture() {
    disconnect(imagePreview, &TPictureControl::PicturePainted, FDocument.get(),
               &TPictureDocument::StartSeekerPreparation);
    FDocument->Close();
    statusBarMain->SetPanelText(1, QString());
    // Clearing rebuilds the memo's document even when it is empty: not for nothing.
    if (!memoComments->document()->isEmpty())
        memoComments->clear();
    statusBarMain->SetPanelWidth(1, 0);
    imagePreview->setToolTip(QString());
    FPendingFrame.reset();
    FPendingPlay = false;
    FEarlyFramesShown = 0;
    if (!FPictureWarning.isEmpty()) {
        FPictureWarning.clear();
        kx_AppliHint(QString());
    }
}

void TformPelo::LoadPicture(const QString& FullPath) {
    TWaitCursor wait;
    QEventLoop loop;
    connect(FDocument.get(), &TPictureDocument::LoadEnded, &loop, &QEventLoop::quit);
    connect(FDocument.get(), &TPictureDocument::FirstFrameShown, &loop,
            [this] { ShowFirstFrameEarly(); });
    connect(FDocument.get(), &TPictureDocument::FramesDecodedChanged, &loop,
            [this](int Frames) { ShowFramesDecoded(Frames); });
    FDocument->Open(FullPath, TakeReadAhead(FullPath));
    loop.exec();
    // An application that quits ends every event loop, this one too: the load is waited for.
    FDocument->FinishLoad();

    if (FDocument->Graphic() != nullptr) {
        ShowOpenedPicture();
    } else {
        switch (FDocument->Failure()) {
        case TLoadFailure::None:
        case TLoadFailure::Aborted:
            break;
        case TLoadFailure::InvalidFormat:
            ReportFailedOpen(FTexts.Text(QStringLiteral("Error"), QStringLiteral("InvalidFormat")),
                             FullPath);
            break;
        case TLoadFailure::Error:
            ReportFailedOpen(FDocument->FailureMessage(), FullPath);
            break;
        }
    }
    FProgressBar->hide();
    statusBarMain->SetPanelOwnerDraw(0, false);
}

void TformPelo::ShowOpenedPicture() {
    if (TGIFImage* gif = Gif()) {
        gif->OnModelWarning = [this](TObject* Sender, TGIFReportLevel Level,
                                     const std::string& Message) {
            PictureWarning(Sender, Level, Message);
        };
        gif->OnBeforeFrame = [this](TObject* Sender) { ShowPainterFrame(Sender); };
        gif->OnAnimationEnd = [this](TObject* Sender) { ShowPainterFrame(Sender); };
        gif->OnAfterFrame = [this](TObject* Sender) { FrameDone(Sender); };
        ShowLoadWarnings(*gif);
    }
    if (!FDocument->CommentsText().isEmpty())
        memoComments->appendPlainText(FDocument->CommentsText());
    if (Animated()) {
        const QString widest = QStringLiteral("%1:%1").arg(FDocument->FrameCount());
        statusBarMain->SetPanelWidth(1,
                                     statusBarMain->fontMetrics().horizontalAdvance(widest) + 12);
        ShowFrameCounter(1);
    }

    QTextCursor cursor = memoComments->textCursor();
    cursor.movePosition(QTextCursor::Start);
    memoComments->setTextCursor(cursor);
    memoComments->ensureCursorVisible();

    imagePreview->setToolTip(FDocument->InformationText());
}

void TformPelo::ShowLoadWarnings(const TGIFImage& Gif) {
    // A damaged file the reader could make sense of (a truncated one shows the frames it holds)
    // loads without a box; the status line says what was wrong with it.
    QStringList lines;
    for (const TGIFImage::TLoadWarning& warning : Gif.LoadWarnings())
        lines << QStringLiteral("%1: %2").arg(SeverityCaption(warning.Level),
                                              QString::fromStdString(warning.Message));
    FPictureWarning = lines.join(QStringLiteral(" | "));
    if (!FPictureWarning.isEmpty())
        kx_AppliHint(QString());
}

QString TformPelo::SeverityCaption(int Level) const {
    static constexpr std::array<const char*, 3> levelKeys = {"Severity0", "Severity1", "Severity2"};
    return FTexts.Text(QStringLiteral("Error"), QLatin1String(levelKeys[std::clamp(Level, 0, 2)]));
}

QString TformPelo::InformationTextShown() const {
    return FDocument->InformationText();
}

QString TformPelo::CommentsText() const {
    return memoComments->toPlainText();
}

void TformPelo::imagePreviewProgress(int Stage, int PercentDone) {
    FProgressBar->setValue(std::clamp(PercentDone, 0, 100));
    switch (Stage) {
    case psStarting:
        statusBarMain->SetPanelOwnerDraw(0, true);
        FProgressBar->setValue(0);
        FProgressBar->show();
        break;
    case psRunning:
        FProgressBar->repaint();
        break;
    default:
        FProgressBar->hide();
        statusBarMain->SetPanelOwnerDraw(0, false);
        break;
    }
}

void TformPelo::statusBarMainDrawPanel(int Index, const QRect& Rect) {
    if (Index == 0)
        FProgressBar->setGeometry(Rect);
}

void TformPelo::PictureWarning(TObject*, int Level, const std::string& Message) {
    static constexpr std::array<unsigned, 3> levelIcons = {MB_ICONINFORMATION, MB_ICONWARNING,
                                                           MB_ICONERROR};
    const int level = std::clamp(Level, 0, 2);
    // The box must be answerable with the mouse.
    if (FPickMode)
        SetPickMode(false);
    const QString caption = SeverityCaption(level);
    const int answer =
        ShowMessageLines({caption + QLatin1Char(':'), QString::fromStdString(Message)},
                         levelIcons[level] | MB_ABORTRETRYIGNORE);
    if (answer == IDABORT)
        throw EAbort();
}

// --- The first frame while the rest is decoded ---

void TformPelo::ShowFirstFrameEarly() {
    if (FDestroying)
        return;
    UpdateActions();
    LayoutPicture();
    if (PrefSizeToImage())
        FitWindowToPicture();
    imagePreview->update();
    imagePreview->setToolTip(FDocument->InformationText());
    RefreshCaption();
    ShowFramesDecoded(FDocument->FramesDecoded());
}

void TformPelo::ShowFramesDecoded(int Frames) {
    if (FDestroying || Frames < 2)
        return;
    // The counter's format, with the frames known so far as the count.
    const QString widest = QStringLiteral("%1:%1").arg(Frames);
    statusBarMain->SetPanelWidth(1, statusBarMain->fontMetrics().horizontalAdvance(widest) + 12);
    statusBarMain->SetPanelText(1, QStringLiteral("%1:%2").arg(1).arg(Frames));
    statusBarMain->update();
    if (std::exchange(FEarlyFramesShown, Frames) < 2) {
        // Now known to be an animation: its kind in the tooltip, play and the steps offered.
        imagePreview->setToolTip(FDocument->InformationText());
        UpdateActions();
    }
}

void TformPelo::UpdateActionsWhileDecoding() {
    // The early frame is one frame of a GIF still being read: what copies or writes the whole
    // GIF waits for all of it.
    actionCopyImage->setEnabled(false);
    actionExportFrames->setEnabled(false);
    actionSaveGif->setEnabled(false);
    const bool animation = FDocument->FramesDecoded() >= 2;
    actionStart->setEnabled(animation);
    actionFrameControl->setEnabled(animation);
    for (QAction* item : FrameItems)
        item->setEnabled(animation);
}

void TformPelo::PendFrameStep(int Tag) {
    // Counted as menuControl counts, from the frame the steps so far lead to.
    TPendingFrame pending = FPendingFrame.value_or(TPendingFrame{});
    switch (Tag) {
    case 1:
        pending = TPendingFrame{};
        break;
    case 2:
        if (pending.FromLast || pending.Offset > 0)
            --pending.Offset;
        break;
    case 3:
        ++pending.Offset;
        break;
    case 4:
        pending = TPendingFrame{true, 0};
        break;
    default:
        return;
    }
    FPendingFrame = pending;
}

void TformPelo::RunPendingFrameCommands() {
    const std::optional<TPendingFrame> pending = std::exchange(FPendingFrame, std::nullopt);
    const bool play = std::exchange(FPendingPlay, false);
    if (FDestroying || Kind() != pkAnimatedGif || Gif() == nullptr)
        return;
    if (play && !Playing())
        SetPlaying(true);
    if (!pending)
        return;
    const int count = Gif()->FrameList().ItemCount();
    const int target =
        std::clamp(pending->FromLast ? count - 1 + pending->Offset : pending->Offset, 0, count - 1);
    // As menuControl: from the first frame as a still picture, the first frame is shown.
    if (ShownFrameIndex() < 0 && target == 0 && !Playing())
        return;
    GoToFrame(target);
}
