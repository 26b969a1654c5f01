// OpenPicture: a picture enters or leaves the main window; what the window says about it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QTextDocument>

#include "gif/frame_seeker.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "support/message_boxes.h"
#include "support/utilities.h"
#include "support/wait_cursor.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// Restores the cursor and unhooks the progress event however the load ends.
class TLoadGuard {
public:
    explicit TLoadGuard(TPicture& Picture) : picture_(Picture) {}
    ~TLoadGuard() { picture_.OnProgress = nullptr; }

private:
    TPicture& picture_;
    TWaitCursor wait_;
};

std::optional<int> BitmapDepth(const TBitmap& Bitmap) {
    switch (Bitmap.PixelFormat()) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 15;
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    default:
        return std::nullopt;
    }
}

// The system's reason why Path cannot be opened, before the picture kind is chosen by its
// extension: a missing file or a folder is no unknown picture format.
void ThrowUnlessOpenable(const QString& Path) {
    struct stat info {};
    const int error = ::stat(QFile::encodeName(Path).constData(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                                 ? EISDIR
                                                                              : 0;
    if (error != 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(Path, QString::fromLocal8Bit(std::strerror(error)))
                              .toStdString());
}

// The box, and a line on standard error: started from a terminal or a script, the program says
// why its window stays empty also where no one sees the box.
void ReportFailedOpen(const QString& Reason, const QString& Path) {
    // Written before the box, which waits for its answer.
    std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(Path)),
                 qPrintable(Reason));
    std::fflush(stderr);
    ShowError({Reason, Path});
}

// The panel lays out every line it holds, and a file may carry hundreds of thousands of
// comments or megabytes of text: it shows the first comments, whole, up to these bounds.
constexpr int MaxShownComments = 1000;
constexpr qsizetype MaxShownCharacters = 256 * 1024;

// The comments panel's text: each comment followed by an empty line, in one piece so that the
// panel lays it out once. What the bounds leave out is said in a last line; a first comment
// beyond MaxShownCharacters is shown cut, with a line saying so.
QString CommentsPanelText(const QStringList& Comments) {
    QString text;
    int shown = 0;
    for (const QString& comment : Comments) {
        if (shown == MaxShownComments || text.size() + comment.size() > MaxShownCharacters)
            break;
        text += comment + QStringLiteral("\n\n");
        ++shown;
    }
    if (shown == 0 && !Comments.isEmpty()) {
        const QString& first = Comments.first();
        text += first.left(MaxShownCharacters) +
                QStringLiteral("\n(%1 more characters of this comment not shown)\n\n")
                    .arg(first.size() - MaxShownCharacters);
        shown = 1;
    }
    const qsizetype left = Comments.size() - shown;
    if (left == 1)
        text += QStringLiteral("(1 more comment not shown)");
    else if (left > 1)
        text += QStringLiteral("(%1 more comments not shown)").arg(left);
    else
        text.chop(1); // the last empty line is the end of the text
    return text;
}

} // namespace

void TformPelo::OpenPicture(const QString& Name) {
    // Opening the path shown already reads it again: the file may have changed on disk, and
    // nothing made from the old content (the decoded frames, the seeker's states) may stay.
    SetPlaying(false);
    FStepPending = false;
    FPictureWidth = 0;
    FPictureHeight = 0;

    if (IsBlank(Name)) {
        if (FKind == pkAnimatedGif && FGif != nullptr)
            FGif->StopViewPainter();
        DropSeeker();
        disconnect(imagePreview, &TPictureControl::PicturePainted, this,
                   &TformPelo::StartSeekerPreparation);
        imagePreview->Picture().SetGraphic(nullptr);
        statusBarMain->SetPanelText(1, QString());
        FGif = nullptr;
        FFileName.clear();
        FKind = pkEmpty;
        // Clearing rebuilds the memo's document even when it is empty: not for nothing.
        if (!memoComments->document()->isEmpty())
            memoComments->clear();
        statusBarMain->SetPanelWidth(1, 0);
        FInformationText.clear();
        imagePreview->setToolTip(QString());
        if (!FPictureWarning.isEmpty()) {
            FPictureWarning.clear();
            kx_AppliHint(QString());
        }
    } else {
        OpenPicture(QString());
        const QString fullPath = QFileInfo(Name).absoluteFilePath();
        {
            TLoadGuard guard(imagePreview->Picture());
            imagePreview->Picture().OnProgress =
                [this](TObject* Sender, TProgressStage Stage, uint8_t Percent, bool, const TRect&,
                       const std::string&) { imagePreviewProgress(Sender, Stage, Percent); };
            QApplication::processEvents();
            try {
                ThrowUnlessOpenable(fullPath);
                imagePreview->Picture().LoadFromFile(fullPath.toStdString());
                FFileName = fullPath;
                FGif = nullptr;
                AnalysePicture();
            } catch (const EAbort&) {
            } catch (const EInvalidGraphic&) {
                ReportFailedOpen(
                    FTexts.Text(QStringLiteral("Error"), QStringLiteral("InvalidFormat")),
                    fullPath);
            } catch (const Exception& error) {
                ReportFailedOpen(QString::fromStdString(error.Message()), fullPath);
            } catch (const std::exception& error) {
                ReportFailedOpen(QString::fromLocal8Bit(error.what()), fullPath);
            }
            FProgressBar->hide();
            statusBarMain->SetPanelOwnerDraw(0, false);
        }
        // A failed load leaves the empty state.
        if (FFileName.isEmpty() && imagePreview->Picture().Graphic() != nullptr) {
            imagePreview->Picture().SetGraphic(nullptr);
            FKind = pkEmpty;
            FGif = nullptr;
        }
    }

    if (FDestroying)
        return;
    UpdatePictureActions();
    if (FKind > pkUnknown) {
        LayoutPicture();
        if (PrefSizeToImage())
            FitWindowToPicture();
    }
    imagePreview->update();
    if (FKind == pkAnimatedGif && PrefAutoPlay())
        SetPlaying(true);
    // The seeker's idle-time preparation renders frames and keeps screen-sized states: it waits
    // until the first frame is on screen rather than delay it.
    if (FKind == pkAnimatedGif)
        connect(imagePreview, &TPictureControl::PicturePainted, this,
                &TformPelo::StartSeekerPreparation,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    RefreshCaption();
}

void TformPelo::UpdatePictureActions() {
    actionCloseFile->setEnabled(FKind > pkUnknown);
    actionCopyImage->setEnabled(FKind >= pkAnimatedGif && FKind != pkIcon);
    const bool animated = FKind == pkAnimatedGif;
    for (QAction* action :
         {static_cast<QAction*>(actionAnimationSpeed), static_cast<QAction*>(actionStart),
          static_cast<QAction*>(actionPause), static_cast<QAction*>(actionStop),
          static_cast<QAction*>(actionFrameControl)})
        action->setEnabled(animated);
}

void TformPelo::AnalysePicture() {
    TGraphic* graphic = imagePreview->Picture().Graphic();
    std::optional<int> depth;
    if (auto* gif = dynamic_cast<TGIFImage*>(graphic)) {
        FGif = gif;
        gif->OnModelWarning = [this](TObject* Sender, TGIFReportLevel Level,
                                     const std::string& Message) {
            PictureWarning(Sender, Level, Message);
        };
        gif->OnBeforeFrame = [this](TObject* Sender) { ShowPainterFrame(Sender); };
        gif->OnAnimationEnd = [this](TObject* Sender) { ShowPainterFrame(Sender); };
        gif->OnAfterFrame = [this](TObject* Sender) { FrameDone(Sender); };
        gif->SetFillColor(FBackColor);
        ShowLoadWarnings(*gif);
        const QString comments = CommentsPanelText(GifComments(*gif));
        if (!comments.isEmpty())
            memoComments->appendPlainText(comments);
        const int frames = gif->FrameList().ItemCount();
        if (frames < 2) {
            FKind = pkGif;
        } else {
            FKind = pkAnimatedGif;
            const QString widest = QStringLiteral("%1:%1").arg(frames);
            statusBarMain->SetPanelWidth(1, statusBarMain->fontMetrics().horizontalAdvance(widest) +
                                                12);
            ShowFrameCounter(1);
        }
        depth = gif->FileHeader().GlobalTableBits();
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) {
        FKind = pkJpeg;
        depth = jpeg->PixelFormat() == pf8bit ? 8 : 24;
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        FKind = pkBitmap;
        depth = BitmapDepth(*bitmap);
    } else if (dynamic_cast<TIcon*>(graphic) != nullptr) {
        FKind = pkIcon;
    } else if (auto* metafile = dynamic_cast<TMetafile*>(graphic)) {
        CollectMetafileInfo(*metafile);
        FKind = metafile->Enhanced() ? pkEnhancedMetafile : pkMetafile;
    } else {
        FKind = pkUnknown;
    }
    FPictureHeight = graphic != nullptr ? graphic->Height() : 0;
    FPictureWidth = graphic != nullptr ? graphic->Width() : 0;

    QTextCursor cursor = memoComments->textCursor();
    cursor.movePosition(QTextCursor::Start);
    memoComments->setTextCursor(cursor);
    memoComments->ensureCursorVisible();

    const TFindRecord record = FindFileInfo(FFileName);
    const QDateTime created = FileTimeOr(record.CreationTime, QDateTime::currentDateTime());
    FInformationText = InformationText(KindName(FKind), FPictureWidth, FPictureHeight, depth,
                                       static_cast<uint64_t>(record.Size), created, QLocale());
    imagePreview->setToolTip(FInformationText);
}

void TformPelo::CollectMetafileInfo(TMetafile& Metafile) {
    const QString creator = QString::fromStdString(Metafile.CreatedBy());
    if (!IsBlank(creator)) {
        memoComments->appendPlainText(creator);
        memoComments->appendPlainText(QString());
    }
    memoComments->appendPlainText(QString::fromStdString(Metafile.Description()));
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
    return FInformationText;
}

QString TformPelo::CommentsText() const {
    return memoComments->toPlainText();
}

void TformPelo::imagePreviewProgress(TObject* Sender, int Stage, int PercentDone) {
    if (dynamic_cast<TGIFImage*>(Sender) == nullptr)
        return;
    FProgressBar->setValue(std::clamp(PercentDone, 0, 100));
    switch (Stage) {
    case psStarting:
        statusBarMain->SetPanelOwnerDraw(0, true);
        FProgressBar->setValue(0);
        FProgressBar->show();
        QApplication::processEvents();
        break;
    case psRunning:
        FProgressBar->repaint();
        break;
    default:
        FProgressBar->hide();
        statusBarMain->SetPanelOwnerDraw(0, false);
        QApplication::processEvents();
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
