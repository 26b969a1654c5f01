/*
 * Implements TGIFImage, a graphic made of a header (logical screen, global colour table) and a
 * list of frames, shown either as one still frame or through painters that animate the frames.
 * Draw draws frame 0 directly when there is one frame or animation is off; otherwise it starts a
 * view painter that renders into a composite bitmap sized by CompositeArea, then serves
 * synchronised requests until the first paint is done. Every painter is listed in painterList_,
 * and stopping threaded painters means serving their requests until none is left or the wait gives
 * up. Any change to what is shown drops the composite, the still bitmap and the cached palette,
 * then calls Changed. Loading and saving walk the header, the frames and the trailer in file
 * order, and ReservePixels charges each frame's pixels against GIFPixelLimit.
 */
#include "gif/gif_image.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

#include "gif/color/cube_palette.h"
#include "gif/color/reduce_colors.h"
#include "gif/frame_drawing.h"
#include "gif/gif_clipboard.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/painter.h"
#include "gif/progress_scope.h"
#include "gif/scoped_value.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/main_thread.h"
#include "platform/message_loop.h"
#include "platform/stream.h"

namespace {
const char* const CopyingText = "Copying...";

// How long one round of serving painter requests waits for a request before it looks again.
constexpr uint32_t ServeSliceMs = 5;

} // namespace

// Shrinks the screen, keeping its aspect, until it holds at most CompositePixelLimit pixels; a
// smaller screen comes back unchanged. For example, 2000 x 1000 against a limit of 500000 gives a
// scale of sqrt(0.25) = 0.5, so the result is 1000 x 500.
TRect CompositeArea(int ScreenWidth, int ScreenHeight) {
    // 64-bit, because the product of two 16-bit screen sides can pass the int range.
    int64_t width = ScreenWidth;
    int64_t height = ScreenHeight;
    if (width * height > CompositePixelLimit) {
        const double scale = std::sqrt(static_cast<double>(CompositePixelLimit) /
                                       static_cast<double>(width * height));
        // The max with 1 keeps a very thin screen from shrinking to zero rows or columns.
        width = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(width) * scale));
        height = std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(height) * scale));
        // Rounding may leave a few pixels too many: take them from the longer side.
        while (width * height > CompositePixelLimit)
            (width >= height ? width : height) -= 1;
    }
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

// Copies the unit-wide defaults into the new image; ClearImage then sets an empty screen and an
// empty table.
TGIFImage::TGIFImage()
    : frames_(std::make_unique<TGIFImageList>(this)), header_(std::make_unique<TGIFHeader>(this)),
      compressionKind_(DefaultCompressionKind), drawFlags_(DefaultDrawFlags),
      reductionMethod_(DefaultReductionMethod), ditherKind_(DefaultDitherKind),
      reductionBitCount_(DefaultReductionBits),
      painterPriority_(static_cast<TThreadPriority>(DefaultPainterPriority)),
      playbackSpeed_(DefaultPlaybackSpeed), fillColor_(FillColorNone) {
    ClearImage();
}

// Stops the painters first, then detaches any painter still listed, such as a threaded one that
// StopAllPainters stopped waiting for, so that none of them reaches the freed image.
TGIFImage::~TGIFImage() {
    StopAllPainters();
    {
        // Painters that could not be waited for must no longer touch the image.
        auto list = painterList_.LockList();
        for (TGIFPainter* painter : *list)
            painter->ImageDestroyed();
        list->clear();
        viewPainter_ = nullptr;
    }
    // Frames unlink themselves from the list and give back their pixels while the header and the
    // list still exist.
    frames_->ClearItems();
}

void TGIFImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    // inDraw_ makes a Draw nested inside this one return at once.
    if (inDraw_ || Empty())
        return;
    const TScopedValue drawing(inDraw_, true);

    if (frames_->ItemCount() == 1 || !(drawFlags_ & dfAnimate)) {
        frames_->Frame(0).DrawFrame(Canvas, Rect, drawFlags_ & dfTransparent, drawFlags_ & dfTile);
        return;
    }
    // While the view painter's composite exists and dfPaintDirect is off, a repaint copies out the
    // last rendered picture instead of starting the animation again.
    if (compositeBitmap_ && !(drawFlags_ & dfPaintDirect)) {
        PaintBitmap(*compositeBitmap_, Canvas, Rect);
        return;
    }

    auto list = painterList_.LockList();
    // A painter already running for the same canvas and rect goes on animating, so a repeated Draw
    // for that target does nothing.
    if (viewPainter_ && viewPainter_->TargetCanvas() == &Canvas &&
        viewPainter_->TargetRect() == Rect)
        return;
    StopViewPainter();

    TCanvas* target = &Canvas;
    TRect targetRect = Rect;
    // A direct painter draws straight on the caller's canvas; otherwise it draws into the
    // composite, whose rect is the composite area and not the caller's Rect.
    if (!(drawFlags_ & dfPaintDirect)) {
        TBitmap& composite = EnsureCompositeBitmap();
        targetRect = {0, 0, composite.Width(), composite.Height()};
        // The bitmap starts with what lies behind the picture.
        composite.Canvas().SetCopyMode(cmSrcCopy);
        composite.Canvas().CopyRect(targetRect, Canvas, Rect);
        target = &composite.Canvas();
    }
    CreatePainter(&viewPainter_, *target, drawFlags_, targetRect);
    if (viewPainter_ == nullptr)
        return;
    viewPainter_->Start();
    // A direct painter paints on its own; only the composite path waits for the first paint and
    // then copies it to the canvas.
    if (drawFlags_ & dfPaintDirect)
        return;
    // Serves the painter's synchronised requests on this thread until it has painted once or has
    // ended; a quit request stops the wait, and nothing is then copied out.
    while (viewPainter_ != nullptr && !viewPainter_->Terminated() && !viewPainter_->HasPainted())
        if (!ServePainterRequests())
            return;
    if (TBitmap* shown = GetCompositeBitmap())
        PaintBitmap(*shown, Canvas, Rect);
}

// Without dfTile the bitmap is stretched over Rect. With dfTile it passes Rect, the image's own
// size and tile steps of at least 1 to TileRects, and draws the bitmap into each rect that comes
// back.
void TGIFImage::PaintBitmap(TBitmap& Bitmap, TCanvas& Canvas, const TRect& Rect) {
    if (!(drawFlags_ & dfTile)) {
        Canvas.StretchDraw(Rect, Bitmap);
        return;
    }
    for (const TRect& tile :
         TileRects(Rect, {0, 0, Width(), Height()}, std::max(Width(), 1), std::max(Height(), 1)))
        Canvas.StretchDraw(tile, Bitmap);
}

// Returns false once the application is quitting, posting the quit again so that the message loop
// still sees it. Otherwise it runs queued synchronised calls, waiting up to ServeSliceMs, and
// yields the thread when CheckSynchronize reports that none ran.
bool TGIFImage::ServePainterRequests() {
    if (QuitRequested()) {
        PostQuitMessage(QuitExitCode());
        return false;
    }
    if (!CheckSynchronize(ServeSliceMs))
        std::this_thread::yield();
    return true;
}

// Returns nullptr and clears OwnerSlot for an empty image or an empty rect. A threaded painter is
// listed and returned for the caller to start, as Draw does; any other painter runs to its end
// right here, and nullptr comes back.
TGIFPainter* TGIFImage::CreatePainter(TGIFPainter** OwnerSlot, TCanvas& Canvas, TGIFDrawFlags Flags,
                                      const TRect& Rect) {
    if (Empty() || Rect.Left >= Rect.Right || Rect.Top >= Rect.Bottom) {
        if (OwnerSlot != nullptr)
            *OwnerSlot = nullptr;
        return nullptr;
    }
    // A one-frame image has nothing to animate, so it is painted once on the caller's thread.
    if (frames_->ItemCount() == 1)
        Flags &= static_cast<TGIFDrawFlags>(~(dfThreaded | dfAnimate));

    auto* painter = new TGIFPainter(*this, Canvas, Rect, Flags, OwnerSlot, painterClock_);
    painterList_.Add(painter);
    painter->OnAnimationStart = OnAnimationStart;
    painter->OnBeforeFrame = OnBeforeFrame;
    painter->OnAfterFrame = OnAfterFrame;
    painter->OnLoopPass = OnLoopPass;
    painter->OnAnimationEnd = OnAnimationEnd;

    if (Flags & dfThreaded) {
        painter->SetPriority(painterPriority_);
        return painter;
    }
    // The run ends the painter, which clears the slot.
    painter->Execute();
    if (OwnerSlot != nullptr)
        *OwnerSlot = nullptr;
    return nullptr;
}

// A threaded view painter does not stop at once: each round releases the lock and serves requests
// until the painter's end handler clears viewPainter_. If the application quits meanwhile, it
// returns without dropping the composite.
void TGIFImage::StopViewPainter() {
    for (;;) {
        auto list = painterList_.LockList();
        if (viewPainter_ == nullptr)
            break;
        viewPainter_->Stop();
        if (!(viewPainter_->DrawFlags() & dfThreaded))
            break;
        list.UnlockList();
        // The painter's end handler clears the slot; it runs among the requests served here.
        if (!ServePainterRequests())
            return;
    }
    DropComposite();
}

// Each round stops every listed painter, starting from the back of the list, and ends as soon as
// it finds no threaded painter listed. When serving requests fails, threaded painters are detached
// and removed from the list, while non-threaded ones stay listed.
void TGIFImage::StopAllPainters() {
    for (;;) {
        auto list = painterList_.LockList();
        if (list->empty())
            break;
        int threaded = 0;
        for (auto painter = list->rbegin(); painter != list->rend(); ++painter) {
            (*painter)->Stop();
            if ((*painter)->DrawFlags() & dfThreaded)
                ++threaded;
        }
        list.UnlockList();
        if (threaded == 0)
            break;
        if (!ServePainterRequests()) {
            // No more waiting: the painters still listed are stopped already; they forget the
            // image and end on their own.
            auto remaining = painterList_.LockList();
            std::erase_if(*remaining, [this](TGIFPainter* painter) {
                if (!(painter->DrawFlags() & dfThreaded))
                    return false;
                if (viewPainter_ == painter)
                    viewPainter_ = nullptr;
                painter->ImageDestroyed();
                return true;
            });
            break;
        }
    }
    DropComposite();
}

void TGIFImage::PauseAllPainters() {
    auto list = painterList_.LockList();
    for (TGIFPainter* painter : *list)
        painter->Suspend();
}

void TGIFImage::ResumeAllPainters() {
    auto list = painterList_.LockList();
    for (TGIFPainter* painter : *list)
        painter->Start();
}

// Clamped to 0..1000 percent, so 1500 becomes 1000. Only the view painter is told; any other
// painter keeps its own speed.
void TGIFImage::SetPlaybackSpeed(int Percent) {
    Percent = std::clamp(Percent, 0, 1000);
    if (Percent == playbackSpeed_)
        return;
    playbackSpeed_ = Percent;
    auto list = painterList_.LockList();
    if (viewPainter_ != nullptr)
        viewPainter_->SetPlaybackSpeed(Percent);
}

void TGIFImage::SetBrowserTiming(bool Value) {
    browserTiming_ = Value;
    auto list = painterList_.LockList();
    if (viewPainter_ != nullptr)
        viewPainter_->SetBrowserTiming(Value);
}

std::unique_ptr<TBitmap> TGIFImage::NewCompositeBitmap() {
    auto bitmap = std::make_unique<TBitmap>();
    // Every drawing on it is a change of the picture shown.
    bitmap->Canvas().OnChange = [this](TObject*) { Changed(this); };
    bitmap->OnChange = [this](TObject*) { Changed(this); };
    return bitmap;
}

// Built with a copy of the image's palette at the CompositeArea size, which can be smaller than
// the screen; PaintBitmap then stretches it back over the caller's Rect.
TBitmap& TGIFImage::EnsureCompositeBitmap() {
    if (!compositeBitmap_) {
        auto bitmap = NewCompositeBitmap();
        bitmap->SetPalette(CopyPalette(GetPalette()));
        const TRect area = CompositeArea(Width(), Height());
        bitmap->SetSize(area.Width(), area.Height());
        compositeBitmap_ = std::move(bitmap);
    }
    return *compositeBitmap_;
}

// Stops the view painter, which draws into the composite, before freeing both cached bitmaps; the
// next Draw or GetCompositeBitmap builds them again.
void TGIFImage::DropComposite() {
    if (viewPainter_ != nullptr)
        viewPainter_->Stop();
    compositeBitmap_.reset();
    stillBitmap_.reset();
}

// Prefers the animating composite, then the cached still picture; failing both, it builds a still
// picture of the first frame and keeps it.
TBitmap* TGIFImage::GetCompositeBitmap() {
    if (Empty())
        return nullptr;
    if (compositeBitmap_)
        return compositeBitmap_.get();
    if (stillBitmap_)
        return stillBitmap_.get();
    auto bitmap = NewCompositeBitmap();
    TGIFSubImage& first = frames_->Frame(0);
    const TRect area = CompositeArea(Width(), Height());
    // A frame that fills a screen beyond CompositePixelLimit is scaled down like any other:
    // its own rendering would be a picture of the full size, drawn at every paint.
    const bool unscaled = area.Width() == Width() && area.Height() == Height();
    // Only a first frame that covers the whole unscaled screen reuses its own rendering; any other
    // case draws the frame into a new bitmap of the composite area.
    if (unscaled && first.Width() == Width() && first.Height() == Height()) {
        if (TBitmap* rendered = first.GetFrameBitmap())
            bitmap->Assign(*rendered);
    } else {
        bitmap->SetPalette(CopyPalette(GetPalette()));
        bitmap->SetSize(area.Width(), area.Height());
        first.DrawFrame(bitmap->Canvas(), area, false, false);
    }
    stillBitmap_ = std::move(bitmap);
    return stillBitmap_.get();
}

// Returns the new frame's index and drops the cached pictures, which do not show the new frame.
int TGIFImage::AddFrame(std::unique_ptr<TGIFSubImage> Frame) {
    const int index = frames_->AppendItem(std::move(Frame));
    DropComposite();
    Changed(this);
    return index;
}

// Accepts only TGraphic sources; the new frame's Assign does the conversion.
int TGIFImage::AddFrame(const TPersistent& Source) {
    if (!dynamic_cast<const TGraphic*>(&Source))
        throw GIFException(GIFMessages::ObjectTypeNotSupported);
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(Source);
    return AddFrame(std::move(frame));
}

void TGIFImage::Assign(const TPersistent* Source) {
    if (Source == nullptr)
        ClearImage();
    else
        Assign(*Source);
}

// A GIF source is copied frame by frame. Any other source becomes the single frame of a cleared
// image; when the frame raises EConvertError, TGraphic::Assign gets the source, with the image
// already cleared.
void TGIFImage::Assign(const TPersistent& Source) {
    if (&Source == this)
        return;
    if (const auto* image = dynamic_cast<const TGIFImage*>(&Source)) {
        AssignImage(*image);
        return;
    }
    ClearImage();
    auto frame = std::make_unique<TGIFSubImage>(this);
    try {
        frame->Assign(Source);
    } catch (const EConvertError&) {
        // The frame cannot be made from it; the source may still know how to copy itself here.
        frame.reset();
        TGraphic::Assign(Source);
        return;
    }
    AddFrame(std::move(frame));
}

void TGIFImage::AssignImage(const TGIFImage& Source) {
    ClearImage();
    // The copy reports through the source's handlers; afterwards this image has none.
    OnProgress = Source.OnProgress;
    OnModelWarning = Source.OnModelWarning;
    // The guard clears the borrowed handlers even when a frame's Assign throws.
    struct THandlerGuard {
        TGIFImage& Image;
        ~THandlerGuard() {
            Image.OnProgress = nullptr;
            Image.OnModelWarning = nullptr;
        }
    } handlers{*this};

    TProgressScope progress(this, this, CopyingText, false);
    header_->Assign(Source.FileHeader());
    // Only these settings are copied; compressionKind_, reductionBitCount_, playbackSpeed_ and
    // browserTiming_ keep this image's values.
    painterPriority_ = Source.painterPriority_;
    fillColor_ = Source.fillColor_;
    drawFlags_ = Source.drawFlags_;
    reductionMethod_ = Source.reductionMethod_;
    ditherKind_ = Source.ditherKind_;
    const int count = Source.FrameList().ItemCount();
    for (int i = 0; i < count; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(this);
        frame->Assign(Source.FrameList().Frame(i));
        AddFrame(std::move(frame));
        // Percent after each frame: frame 3 of 8 gives 3 * 100 / 8 = 37.
        progress.Running(static_cast<uint8_t>((i + 1) * 100 / count));
    }
    progress.End(100, false);
}

// A TBitmap gets the composite or still picture, or a 0 x 0 size when the image is empty; other
// targets go to TGraphic.
void TGIFImage::AssignTo(TPersistent& Dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(&Dest)) {
        if (TBitmap* shown = const_cast<TGIFImage*>(this)->GetCompositeBitmap())
            bitmap->Assign(*shown);
        else
            bitmap->SetSize(0, 0);
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TGIFImage::GlobalTableChanged() {
    SetPalette(nullptr);
}

// ResetRendering runs because the dither flags decide which palette GetPalette chooses.
void TGIFImage::SetDrawFlags(TGIFDrawFlags Flags) {
    if (Flags == drawFlags_)
        return;
    if (viewPainter_ != nullptr)
        viewPainter_->Stop();
    drawFlags_ = Flags;
    ResetRendering();
    Changed(this);
}

// The speed goes through SetPlaybackSpeed so that the view painter follows it. A change of draw
// flags drops the renderings as SetDrawFlags does, but without ResetRendering or Changed.
void TGIFImage::CopyUnitDefaults() {
    compressionKind_ = DefaultCompressionKind;
    reductionMethod_ = DefaultReductionMethod;
    ditherKind_ = DefaultDitherKind;
    reductionBitCount_ = DefaultReductionBits;
    painterPriority_ = static_cast<TThreadPriority>(DefaultPainterPriority);
    SetPlaybackSpeed(DefaultPlaybackSpeed);
    if (drawFlags_ != DefaultDrawFlags) {
        if (viewPainter_ != nullptr)
            viewPainter_->Stop();
        drawFlags_ = DefaultDrawFlags;
        DropRenderings();
    }
}

// dfDither alone always dithers; with dfAutoDither set as well, it dithers only on a palette
// display, so the default flags give false on a true-colour screen.
bool TGIFImage::ShouldDither() const {
    return (drawFlags_ & dfDither) && (!(drawFlags_ & dfAutoDither) || PaletteDisplay);
}

void TGIFImage::DropRenderings() {
    DropComposite();
    SetPalette(nullptr);
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        TGIFSubImage& frame = frames_->Frame(i);
        frame.DropFrameBitmap();
        frame.ReplaceFramePalette(nullptr);
    }
}

// A single frame that has only a local table has that table moved into the global one, so
// GetPalette takes it from the header.
void TGIFImage::ResetRendering() {
    DropRenderings();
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
    const TScopedValue querying(inPaletteQuery_, true);

    // Order of choice: the cached palette, the cube palette when dithering, the global table, then
    // the first frame's palette. Only the first three are cached here.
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

// A nullptr value clears the cache so that the next GetPalette builds it again. Only a composite
// drawn with a different palette is thrown away and reported.
void TGIFImage::SetPalette(TPaletteHandle Value) {
    if (Value == screenPalette_)
        return;
    screenPalette_ = std::move(Value);
    if (compositeBitmap_ && compositeBitmap_->PaletteHandle() != screenPalette_) {
        DropComposite();
        SetPaletteModified(true);
        Changed(this);
    }
}

// Rejects a width narrower than any frame's right edge: a frame at Left 10 with Width 50 needs at
// least 60. The value goes into the 16-bit screen record.
void TGIFImage::SetWidth(int Value) {
    for (int i = 0; i < frames_->ItemCount(); ++i) {
        const TGIFSubImage& frame = frames_->Frame(i);
        if (Value < frame.Left() + frame.Width())
            throw GIFException(GIFMessages::ImageWidthTooSmall);
    }
    if (Value != Width()) {
        header_->ScreenRecord().Width = static_cast<uint16_t>(Value);
        DropComposite();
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
        DropComposite();
        Changed(this);
    }
}

// Gives the highest revision any frame requires, or revNone for an empty image; the loop stops
// early once a frame needs rev89a.
TGIFRevision TGIFImage::Revision() const {
    TGIFRevision revision = revNone;
    for (int i = 0; i < frames_->ItemCount() && revision != rev89a; ++i)
        revision = std::max(revision, frames_->Frame(i).RequiredRevision());
    return revision;
}

// Starts from the global table's bits and raises them to the widest local table.
int TGIFImage::LargestTableBits() const {
    int bits = header_->GlobalTable().BitsPerEntry();
    for (int i = 0; i < frames_->ItemCount(); ++i)
        bits = std::max(bits, frames_->Frame(i).LocalTable().BitsPerEntry());
    return bits;
}

// Stops the painters before the frames they draw are freed, then sets the screen to 0 x 0 and
// refreshes the packed screen byte to match the emptied table.
void TGIFImage::ClearImage() {
    StopAllPainters();
    DropComposite();
    frames_->ClearItems();
    header_->GlobalTable().EmptyTable();
    header_->ScreenRecord().Width = 0;
    header_->ScreenRecord().Height = 0;
    header_->RefreshScreenPacked();
    SetPalette(nullptr);
}

void TGIFImage::LoadFromStream(TStream& Stream) {
    TProgressScope progress(this, this, LoadingProgressText, true);
    ClearImage();
    loadWarnings_.clear();
    const TScopedValue loading(loading_, true);
    // On any failure the stream returns to where reading began and the error passes on; the image
    // keeps whatever was read up to then. loading_ lets ReportWarning collect warnings.
    const int64_t start = Stream.Position();
    try {
        header_->LoadFromStream(Stream);
        frames_->LoadFromStream(Stream, *this);
        TGIFTrailer(this).LoadFromStream(Stream);
    } catch (...) {
        Stream.SetPosition(start);
        throw;
    }
    progress.End(100, true);
}

// Writes the header, the frames and the trailer in file order; the stream is not rewound when
// writing fails.
void TGIFImage::SaveToStream(TStream& Stream) {
    TProgressScope progress(this, this, SavingProgressText, true);
    header_->SaveToStream(Stream);
    frames_->SaveToStream(Stream);
    TGIFTrailer(this).SaveToStream(Stream);
    progress.End(100, true);
}

void TGIFImage::WriteData(TStream& Stream) {
    // This optimises the image itself before it is written, with no colour reduction (redNone).
    if (OptimizeOnWrite)
        Optimize(ooAll, redNone, ditherKind_, reductionBitCount_);
    TGraphic::WriteData(Stream);
}

// An empty image puts nothing on the clipboard. Otherwise the shown bitmap fills the
// out-parameters, and the whole GIF file is offered as well, to be written when a client asks for
// it.
void TGIFImage::SaveToClipboardFormat(TClipboardFormat& Format, TClipboardData& Data,
                                      TPaletteHandle& Palette) {
    if (Empty())
        return;
    GetCompositeBitmap()->SaveToClipboardFormat(Format, Data, Palette);
    if (!OfferGIFFile(*this))
        throw GIFException(GIFMessages::ClipboardStoreFailed);
}

void TGIFImage::LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                        TPaletteHandle Palette) {
    TClipboardData fromClipboard;
    // Empty Data means reading Format from the clipboard itself; a missing entry becomes an empty
    // block and ends in the unsupported-format error.
    if (Data.empty())
        fromClipboard = Clipboard().GetData(Format).value_or(TClipboardData{});
    const TClipboardData& block = Data.empty() ? fromClipboard : Data;
    if (!block.empty() && Format == GIFClipboardFormat) {
        TConstMemoryStream stream(block);
        LoadFromStream(stream);
        return;
    }
    if (!block.empty() && Format == cfBitmap) {
        TBitmap bitmap;
        bitmap.LoadFromClipboardFormat(Format, block, std::move(Palette));
        Assign(bitmap);
        return;
    }
    throw GIFException(GIFMessages::UnsupportedClipboardFormat);
}

void TGIFImage::ReportWarning(TObject* Sender, TGIFReportLevel Level, const std::string& Message) {
    // While loading, keeps up to LoadWarningLimit warnings, storing a repeated message only once;
    // every warning still goes to OnModelWarning.
    if (loading_ && loadWarnings_.size() < LoadWarningLimit &&
        std::none_of(loadWarnings_.begin(), loadWarnings_.end(),
                     [&Message](const TLoadWarning& Kept) { return Kept.Message == Message; }))
        loadWarnings_.push_back({Level, Message});
    if (OnModelWarning)
        OnModelWarning(Sender, Level, Message);
}

void TGIFImage::ReportProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                               bool RedrawNow, const std::string& Msg) {
    Progress(Sender, Stage, PercentDone, RedrawNow, TRect{}, Msg);
}

// The composite area counts against the budget even before the composite bitmap exists.
int64_t TGIFImage::CompositePixels() const {
    const TRect area = CompositeArea(Width(), Height());
    return int64_t{area.Width()} * area.Height();
}

// The test subtracts from the limit instead of adding to Count, so a very large Count cannot
// overflow it. With a composite of 307200 pixels and 10000000 already reserved, a frame may take
// up to 268435456 - 307200 - 10000000 = 258128256 pixels under the default limit.
void TGIFImage::ReservePixels(int64_t Count) {
    if (Count > GIFPixelLimit - CompositePixels() - allocatedPixels_)
        throw GIFException(GIFMessages::ImageTooLarge);
    allocatedPixels_ += Count;
}
