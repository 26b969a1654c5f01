#include "gif/gif_image.h"

#include <algorithm>

#include "gif/cube_palette.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "platform/canvas.h"
#include "platform/stream.h"

namespace {
const char* const LoadingText = "Loading...";
const char* const SavingText = "Saving...";
} // namespace

TGIFImage::TGIFImage()
    : frames_(std::make_unique<TGIFImageList>(this)), header_(std::make_unique<TGIFHeader>(this)),
      compressionKind_(DefaultCompressionKind), drawFlags_(DefaultDrawFlags),
      reductionMethod_(DefaultReductionMethod), ditherKind_(DefaultDitherKind),
      reductionBitCount_(DefaultReductionBits) {
    ClearImage();
}

TGIFImage::~TGIFImage() {
    // Frames unlink themselves from the list and give back their pixels while the header and the
    // list still exist.
    frames_->ClearItems();
}

void TGIFImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (inDraw_ || Empty())
        return;
    inDraw_ = true;
    // Animation needs the painters; until they exist every image is drawn still: its first
    // frame at its place in Rect.
    try {
        frames_->Frame(0).DrawFrame(Canvas, Rect, drawFlags_ & dfTransparent, drawFlags_ & dfTile);
    } catch (...) {
        inDraw_ = false;
        throw;
    }
    inDraw_ = false;
}

void TGIFImage::GlobalTableChanged() {
    SetPalette(nullptr);
}

void TGIFImage::SetDrawFlags(TGIFDrawFlags Flags) {
    if (Flags == drawFlags_)
        return;
    drawFlags_ = Flags;
    ResetRendering();
    Changed(this);
}

bool TGIFImage::ShouldDither() const {
    return (drawFlags_ & dfDither) && (!(drawFlags_ & dfAutoDither) || PaletteDisplay);
}

void TGIFImage::ResetRendering() {
    SetPalette(nullptr);
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        TGIFSubImage& frame = frames_->Frame(i);
        frame.DropFrameBitmap();
        frame.ReplaceFramePalette(nullptr);
    }
    if (header_->GlobalTable().EntryCount() == 0 && frames_->ItemCount() == 1) {
        TGIFSubImage& frame = frames_->Frame(0);
        header_->GlobalTable().Assign(frame.LocalTable());
        frame.LocalTable().EmptyTable();
    }
}

TPaletteHandle TGIFImage::GetPalette() {
    // A frame without a local table asks the image, whose first frame may ask again: that is
    // an image with no table at all.
    if (inPaletteQuery_)
        throw GIFException(GIFMessages::NoColorTable);
    inPaletteQuery_ = true;
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{inPaletteQuery_};

    if (screenPalette_)
        return screenPalette_;
    if (ShouldDither()) {
        screenPalette_ = MakeCubePalette();
        return screenPalette_;
    }
    if (header_->GlobalTable().EntryCount() > 0) {
        screenPalette_ = header_->GlobalTable().MakePaletteHandle();
        return screenPalette_;
    }
    if (frames_->ItemCount() > 0)
        return frames_->Frame(0).FramePalette();
    return nullptr;
}

void TGIFImage::SetPalette(TPaletteHandle Value) {
    if (Value == screenPalette_)
        return;
    screenPalette_ = std::move(Value);
}

void TGIFImage::SetWidth(int Value) {
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage& frame = frames_->Frame(i);
        if (Value < frame.Left() + frame.Width())
            throw GIFException(GIFMessages::ImageWidthTooSmall);
    }
    if (Value != Width()) {
        header_->ScreenRecord().Width = static_cast<uint16_t>(Value);
        Changed(this);
    }
}

void TGIFImage::SetHeight(int Value) {
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage& frame = frames_->Frame(i);
        if (Value < frame.Top() + frame.Height())
            throw GIFException(GIFMessages::ImageHeightTooSmall);
    }
    if (Value != Height()) {
        header_->ScreenRecord().Height = static_cast<uint16_t>(Value);
        Changed(this);
    }
}

TGIFRevision TGIFImage::Revision() const {
    TGIFRevision revision = revNone;
    for (int i = 0; i < frames_->ItemCount() && revision != rev89a; ++i)
        revision = std::max(revision, frames_->Frame(i).RequiredRevision());
    return revision;
}

int TGIFImage::LargestTableBits() const {
    int bits = header_->GlobalTable().BitsPerEntry();
    for (int i = 0; i < frames_->ItemCount(); ++i)
        bits = std::max(bits, frames_->Frame(i).LocalTable().BitsPerEntry());
    return bits;
}

void TGIFImage::ClearImage() {
    frames_->ClearItems();
    header_->GlobalTable().EmptyTable();
    header_->ScreenRecord().Width = 0;
    header_->ScreenRecord().Height = 0;
    header_->RefreshScreenPacked();
    SetPalette(nullptr);
}

void TGIFImage::LoadFromStream(TStream& Stream) {
    ReportProgress(this, psStarting, 0, false, LoadingText);
    try {
        ClearImage();
        const int64_t start = Stream.Position();
        try {
            header_->LoadFromStream(Stream);
            frames_->LoadFromStream(Stream, *this);
            TGIFTrailer(this).LoadFromStream(Stream);
        } catch (...) {
            Stream.SetPosition(start);
            throw;
        }
    } catch (...) {
        ReportProgress(this, psEnding, 0, true, LoadingText);
        throw;
    }
    ReportProgress(this, psEnding, 100, true, LoadingText);
}

void TGIFImage::SaveToStream(TStream& Stream) {
    ReportProgress(this, psStarting, 0, false, SavingText);
    try {
        header_->SaveToStream(Stream);
        frames_->SaveToStream(Stream);
        TGIFTrailer(this).SaveToStream(Stream);
    } catch (...) {
        ReportProgress(this, psEnding, 0, true, SavingText);
        throw;
    }
    ReportProgress(this, psEnding, 100, true, SavingText);
}

void TGIFImage::ReportWarning(TObject* Sender, TGIFReportLevel Level, const std::string& Message) {
    if (OnModelWarning)
        OnModelWarning(Sender, Level, Message);
}

void TGIFImage::ReportProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                               bool RedrawNow, const std::string& Msg) {
    Progress(Sender, Stage, PercentDone, RedrawNow, TRect{}, Msg);
}

void TGIFImage::ReservePixels(int64_t Count) {
    if (Count > GIFPixelLimit - allocatedPixels_)
        throw GIFException(GIFMessages::ImageTooLarge);
    allocatedPixels_ += Count;
}
