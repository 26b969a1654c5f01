#include "viewer/picture_document.h"

#include <algorithm>
#include <cstring>

#include "gif/frame_seeker.h"
#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/plugin_image.h"
#include "platform/pictures/webp_animation.h"
#include "platform/pictures/webp_image.h"
#include "support/file_utilities.h"
#include "support/text_utilities.h"
#include "viewer/picture_kinds.h"
#include "viewer/webp_player.h"

namespace {

std::optional<int> BitmapDepth(const TBitmap& Bitmap) {
    const TPixelFormat format = Bitmap.PixelFormat();
    if (format == pfDevice || format == pfCustom)
        return std::nullopt;
    // 15-bit pixels are stored in 16-bit words; the depth shown is the colour's.
    return format == pf15bit ? 15 : PixelFormatBits(format);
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

// A metafile's creator (when it names one) and its description, an empty line between them.
QString MetafileText(const TMetafile& Metafile) {
    const QString creator = QString::fromStdString(Metafile.CreatedBy());
    const QString description = QString::fromStdString(Metafile.Description());
    return IsBlank(creator) ? description : creator + QStringLiteral("\n\n") + description;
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

// The frame the first painter shows next.
void SetNextFrame(TGIFImage& Gif, int Index) {
    auto list = Gif.PainterList().LockList();
    if (!list->empty())
        list->front()->SetCurrentFrame(Index);
}

} // namespace

TPictureDocument::TPictureDocument(TGIFDrawFlags DrawFlags, QObject* Parent)
    : QObject(Parent), FDrawFlags(DrawFlags), FPicture(std::make_unique<TPicture>()) {
    // A zero interval fires whenever the event loop has nothing else to do.
    timerPrepareSeeker.setInterval(0);
    connect(&timerPrepareSeeker, &QTimer::timeout, this,
            &TPictureDocument::timerPrepareSeekerTimer);
}

TPictureDocument::~TPictureDocument() {
    FLoad.reset();
    DropSeeker();
    DetachWebP();
    FGif = nullptr;
    FPicture->SetGraphic(nullptr);
}

// --- Opening and closing ---

void TPictureDocument::Open(const QString& Path) {
    Open(Path, nullptr);
}

void TPictureDocument::Open(const QString& Path, std::unique_ptr<TPictureLoad> Started) {
    Close();
    FFailure = TLoadFailure::None;
    FFailureMessage.clear();
    const bool started = Started != nullptr;
    FLoad = started ? std::move(Started) : std::make_unique<TPictureLoad>(Path);
    connect(FLoad.get(), &TPictureLoad::Progress, this, &TPictureDocument::LoadProgress);
    connect(FLoad.get(), &TPictureLoad::Finished, this, &TPictureDocument::LoadFinished);
    connect(FLoad.get(), &TPictureLoad::FirstFrame, this, &TPictureDocument::FirstFrameDecoded);
    connect(FLoad.get(), &TPictureLoad::FrameCountGrew, this, &TPictureDocument::MoreFramesDecoded);
    if (!started) {
        FLoad->Start();
        return;
    }
    // A load read ahead may have posted its first frame before anyone listened.
    if (!FLoad->Ended())
        ShowFirstFrame(*FLoad);
    FLoad->AnnounceEnd();
}

void TPictureDocument::FirstFrameDecoded() {
    if (FLoad && sender() == FLoad.get())
        ShowFirstFrame(*FLoad);
}

void TPictureDocument::ShowFirstFrame(TPictureLoad& Load) {
    std::unique_ptr<TPicture> first = Load.TakeFirstFrame();
    if (!first || FFirstFrameEarly)
        return;
    std::unique_ptr<TPicture> previous = std::exchange(FPicture, std::move(first));
    emit PictureReplaced();
    FFileName = Load.FileName();
    try {
        Analyse();
    } catch (const std::exception&) {
        // The whole load says what is wrong with the file; until then nothing is shown.
        FGif = nullptr;
        FKind = pkEmpty;
        FFileName.clear();
        FPictureWidth = 0;
        FPictureHeight = 0;
        FDepth.reset();
        FCommentsText.clear();
        FInformationText.clear();
        const std::unique_ptr<TPicture> early = std::exchange(FPicture, std::move(previous));
        emit PictureReplaced();
        return;
    }
    FFirstFrameEarly = true;
    FFramesDecoded = std::max(1, Load.FramesDecoded());
    SetInformationText();
    // The playback state stays Empty: observers see it turn Still with the whole picture, as
    // they do without the early frame.
    emit FirstFrameShown();
}

void TPictureDocument::MoreFramesDecoded(int Frames) {
    if (!FFirstFrameEarly || !FLoad || sender() != FLoad.get())
        return;
    const bool animated = FFramesDecoded < 2 && Frames >= 2;
    FFramesDecoded = Frames;
    if (animated)
        SetInformationText();
    emit FramesDecodedChanged(Frames);
}

void TPictureDocument::FinishLoad() {
    if (!FLoad)
        return;
    // The load object goes with its undelivered events: Finished is not heard twice.
    const std::unique_ptr<TPictureLoad> load = std::move(FLoad);
    HandOver(load->TakeResult(), load->FileName());
}

void TPictureDocument::LoadFinished() {
    // A load started before it was handed over may announce its end twice.
    if (!FLoad || sender() != FLoad.get())
        return;
    // Called while the load object emits: it is deleted once that is over.
    TPictureLoad* load = FLoad.release();
    load->deleteLater();
    HandOver(load->TakeResult(), load->FileName());
}

void TPictureDocument::HandOver(TLoadedPicture Loaded, const QString& Path) {
    if (std::exchange(FFirstFrameEarly, false)) {
        // The early frame is replaced as the empty holder would be.
        FFramesDecoded = 0;
        FGif = nullptr;
        FKind = pkEmpty;
    }
    if (Loaded.Picture) {
        Loaded.Picture->OnProgress = nullptr;
        // The empty holder shown while loading is freed only once nothing shows it.
        const std::unique_ptr<TPicture> previous =
            std::exchange(FPicture, std::move(Loaded.Picture));
        emit PictureReplaced();
        FFileName = Path;
        try {
            Analyse();
        } catch (const EAbort&) {
            Loaded.Failure = TLoadFailure::Aborted;
        } catch (const EInvalidGraphic&) {
            Loaded.Failure = TLoadFailure::InvalidFormat;
        } catch (const Exception& error) {
            Loaded.Failure = TLoadFailure::Error;
            Loaded.Message = QString::fromStdString(error.Message());
        } catch (const std::exception& error) {
            Loaded.Failure = TLoadFailure::Error;
            Loaded.Message = QString::fromLocal8Bit(error.what());
        }
    }
    FFailure = Loaded.Failure;
    FFailureMessage = Loaded.Message;
    if (FFailure != TLoadFailure::None)
        Close();
    else
        SetPlaybackState(TPlaybackState::Still);
    emit LoadEnded();
}

void TPictureDocument::Analyse() {
    TGraphic* graphic = FPicture->Graphic();
    if (auto* gif = dynamic_cast<TGIFImage*>(graphic)) {
        FGif = gif;
        gif->SetDrawFlags(FDrawFlags);
        gif->SetFillColor(FFillColor);
        gif->SetPlaybackSpeed(FPlaybackSpeed);
        gif->SetBrowserTiming(FBrowserTiming);
        FCommentsText = CommentsPanelText(GifComments(*gif));
        FKind = gif->FrameList().ItemCount() < 2 ? pkGif : pkAnimatedGif;
        FDepth = gif->FileHeader().GlobalTableBits();
    } else if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic)) {
        FKind = pkJpeg;
        FDepth = jpeg->PixelFormat() == pf8bit ? 8 : 24;
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(graphic)) {
        FKind = pkBitmap;
        FDepth = BitmapDepth(*bitmap);
    } else if (dynamic_cast<TIcon*>(graphic) != nullptr) {
        FKind = pkIcon;
    } else if (auto* metafile = dynamic_cast<TMetafile*>(graphic)) {
        FCommentsText = MetafileText(*metafile);
        FKind = metafile->Enhanced() ? pkEnhancedMetafile : pkMetafile;
    } else if (auto* webp = dynamic_cast<TWebPImage*>(graphic); webp && webp->Animation()) {
        FKind = pkWebp;
        AttachWebP(*webp);
    } else if (auto* plugin = dynamic_cast<TPluginImage*>(graphic)) {
        FKind = PluginImageKind(plugin->Format());
        FDepth = plugin->Depth();
    } else {
        FKind = pkUnknown;
    }
    FPictureHeight = graphic != nullptr ? graphic->Height() : 0;
    FPictureWidth = graphic != nullptr ? graphic->Width() : 0;
    SetInformationText();
}

void TPictureDocument::SetInformationText() {
    // The early first frame is one frame of an animation once a second one is decoded.
    const TPictureKind kind = FFirstFrameEarly && FFramesDecoded >= 2 ? pkAnimatedGif : FKind;
    const TFindRecord record = FindFileInfo(FFileName);
    const QDateTime created = FileTimeOr(record.CreationTime, QDateTime::currentDateTime());
    FInformationText =
        ::InformationText(FKindNames ? FKindNames(kind) : QString(), FPictureWidth, FPictureHeight,
                          FDepth, static_cast<uint64_t>(record.Size), created, QLocale());
    if (FWebP != nullptr) {
        // An animation's frame count follows its kind and size.
        QStringList lines = FInformationText.split(QStringLiteral("\r\n"));
        lines.insert(1, QStringLiteral("%1 frames").arg(FrameCount()));
        FInformationText = lines.join(QStringLiteral("\r\n"));
    }
}

void TPictureDocument::Close() {
    // An abandoned load: its worker ends before its picture is freed, and what it posted goes
    // unheard.
    FLoad.reset();
    FFirstFrameEarly = false;
    FFramesDecoded = 0;
    if (FKind == pkAnimatedGif && FGif != nullptr)
        FGif->StopViewPainter();
    DropSeeker();
    DetachWebP();
    FGif = nullptr;
    FPicture->SetGraphic(nullptr);
    FFileName.clear();
    FKind = pkEmpty;
    FPictureWidth = 0;
    FPictureHeight = 0;
    FDepth.reset();
    FCommentsText.clear();
    FInformationText.clear();
    SetPlaybackState(TPlaybackState::Empty);
}

TGraphic* TPictureDocument::Graphic() const {
    return FPicture->Graphic();
}

// --- Playback ---

void TPictureDocument::SetPlaybackState(TPlaybackState State, int SteppedFrame) {
    const TPlaybackState old = FPlaybackState;
    const int oldFrame = FSteppedFrame;
    FPlaybackState = State;
    FSteppedFrame = State == TPlaybackState::Stepped ? SteppedFrame : -1;
    if (old != State || oldFrame != FSteppedFrame)
        emit PlaybackStateChanged(old, State);
}

bool TPictureDocument::AwayFromStart() const {
    return FPlaybackState == TPlaybackState::Playing || FPlaybackState == TPlaybackState::Paused ||
           FPlaybackState == TPlaybackState::Stepped;
}

int TPictureDocument::ShownFrameIndex() const {
    if (FWebP != nullptr)
        return WebPShownFrame();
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

int TPictureDocument::FrameCount() const {
    if (FWebP != nullptr)
        return FWebP->Animation()->FrameCount();
    return FKind == pkAnimatedGif && FGif != nullptr ? FGif->FrameList().ItemCount() : 0;
}

const TBitmap* TPictureDocument::SteppedPicture() const {
    if (FPlaybackState != TPlaybackState::Stepped || !FSeeker)
        return nullptr;
    return FSeeker->Composite(FSteppedFrame);
}

void TPictureDocument::Play() {
    if (FWebP != nullptr) {
        WebPPlay();
        return;
    }
    if (FPlaybackState == TPlaybackState::Playing || FKind != pkAnimatedGif || FGif == nullptr)
        return;
    if (FSteppedFrame >= 0 && FSeeker && (FGif->DrawFlags() & dfAnimate))
        SeedViewPainter(*FGif, *FSeeker, FSteppedFrame);
    FGif->SetDrawFlags(FGif->DrawFlags() | dfAnimate);
    FGif->ResumeAllPainters();
    SetPlaybackState(TPlaybackState::Playing);
}

void TPictureDocument::Pause() {
    if (FPlaybackState != TPlaybackState::Playing)
        return;
    if (FWebPPlayer)
        FWebPPlayer->Pause();
    else
        FGif->PauseAllPainters();
    SetPlaybackState(TPlaybackState::Paused);
}

void TPictureDocument::Stop() {
    if (!AwayFromStart())
        return;
    if (FWebP != nullptr) {
        WebPStop();
        return;
    }
    if (FPlaybackState == TPlaybackState::Playing)
        FGif->PauseAllPainters();
    // Without dfAnimate the first frame is drawn as a still picture.
    FGif->SetDrawFlags(FGif->DrawFlags() & ~dfAnimate);
    SetPlaybackState(TPlaybackState::Still);
}

void TPictureDocument::GoToFrame(int Index) {
    if (FWebP != nullptr) {
        WebPGoToFrame(Index);
        return;
    }
    if (FKind != pkAnimatedGif || FGif == nullptr || Index == ShownFrameIndex())
        return;
    const int target = std::clamp(Index, 0, FGif->FrameList().ItemCount() - 1);
    if (Playing()) {
        // Playing goes on from the chosen frame, laid on the picture playback shows before it.
        Pause();
        if (target > 0 && Seeker().Composite(target - 1) != nullptr)
            SeedViewPainter(*FGif, *FSeeker, target - 1);
        SetNextFrame(*FGif, target);
        Play();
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
    // A frame the seeker cannot compose leaves the painters resting where they are.
    if (!StepTo(target) && FPlaybackState == TPlaybackState::Still)
        SetPlaybackState(TPlaybackState::Paused);
}

bool TPictureDocument::StepTo(int Index) {
    if (Seeker().Composite(Index) == nullptr)
        return false;
    SetNextFrame(*FGif, (Index + 1) % FGif->FrameList().ItemCount());
    SetPlaybackState(TPlaybackState::Stepped, Index);
    return true;
}

void TPictureDocument::SetFillColor(TColor Color) {
    FFillColor = Color;
    if (FKind != pkAnimatedGif || FGif == nullptr)
        return;
    FGif->SetFillColor(Color);
    FGif->StopViewPainter();
    if (!FSeeker)
        return;
    // The resting frame is composed again on the new background.
    FSeeker.reset();
    if (FSteppedFrame >= 0)
        StepTo(FSteppedFrame);
    StartSeekerPreparation();
}

void TPictureDocument::SetPlaybackSpeed(int Percent) {
    FPlaybackSpeed = Percent;
    if (FWebPPlayer)
        FWebPPlayer->SetSpeed(Percent);
    if (FKind == pkAnimatedGif && FGif != nullptr)
        FGif->SetPlaybackSpeed(Percent);
}

void TPictureDocument::SetBrowserTiming(bool On) {
    FBrowserTiming = On;
    if (FGif != nullptr)
        FGif->SetBrowserTiming(On);
}

TGIFFrameSeeker& TPictureDocument::Seeker() {
    if (!FSeeker)
        FSeeker = std::make_unique<TGIFFrameSeeker>(*FGif, FGif->DrawFlags(), FFillColor);
    return *FSeeker;
}

void TPictureDocument::StartSeekerPreparation() {
    if (FKind != pkAnimatedGif || FGif == nullptr)
        return;
    Seeker();
    timerPrepareSeeker.start();
}

void TPictureDocument::timerPrepareSeekerTimer() {
    // Short slices keep the window and a playing animation responsive meanwhile.
    constexpr int sliceMs = 10;
    if (!FSeeker || FSeeker->Prepare(sliceMs))
        timerPrepareSeeker.stop();
}

void TPictureDocument::DropSeeker() {
    timerPrepareSeeker.stop();
    FSeeker.reset();
}
