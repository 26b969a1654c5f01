// TGIFImage: the GIF picture kind. Owns the model of one GIF file (header and frames) and
// reads and writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/draw_flags.h"
#include "gif/gif_types.h"
#include "gif/header.h"
#include "gif/image_list.h"
#include "gif/unpacked_frames.h"
#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/thread.h"
#include "platform/thread_list.h"

class TBitmap;
class TGIFPainter;
class TPainterClock;

// What Optimize may change, as bits; applied in the order tables, cleanup (first half), merge,
// crop, cleanup (second half).
using TGIFOptimizeOptions = uint8_t;

enum TGIFOptimizeOption : TGIFOptimizeOptions {
    // Transparent frames shrink to their visible pixels; frames with none are removed.
    ooCrop = 0x01,
    // Pixels equal to what an earlier frame left on the screen become transparent.
    ooMerge = 0x02,
    // Unneeded transparency, disposal, extensions and empty frames are dropped.
    ooCleanup = 0x04,
    // Colour tables are sorted by use and lose the colours no pixel uses.
    ooTables = 0x08,
    // Reduce colours: only checks the reduction method (see Optimize).
    ooReduceColors = 0x10,
};
inline constexpr TGIFOptimizeOptions ooAll = 0x1F;

// The most pixels the composite bitmap holds (4096 x 4096, 64 MiB at 32 bits per pixel). A
// larger logical screen is composed at a smaller scale of the same proportions, which drawing
// stretches back, instead of asking for up to 16 GiB for a 65535 x 65535 screen.
inline constexpr int64_t CompositePixelLimit = int64_t{1} << 24;

// The area of the composite bitmap for a logical screen: the screen's own size, or for a screen
// of more than CompositePixelLimit pixels the largest size of the same proportions within the
// limit (at least 1 x 1). Frames are drawn into it scaled, and drawing it stretches it back.
TRect CompositeArea(int ScreenWidth, int ScreenHeight);

class TGIFImage : public TGraphic {
public:
    using TGIFWarning =
        std::function<void(TObject* Sender, TGIFReportLevel Level, const std::string& Message)>;
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    TGIFImage();
    ~TGIFImage() override;

    TGIFHeader& FileHeader() { return *header_; }
    const TGIFHeader& FileHeader() const { return *header_; }
    TGIFImageList& FrameList() { return *frames_; }
    const TGIFImageList& FrameList() const { return *frames_; }

    int Width() const override { return header_->ScreenRecord().Width; }
    int Height() const override { return header_->ScreenRecord().Height; }
    bool Empty() const override { return frames_->ItemCount() == 0; }
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    // Refuse a size smaller than a frame's right or bottom edge.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;

    // The highest revision its frames require; revNone without frames.
    TGIFRevision Revision() const;

    // The largest bits per entry over the global table and every frame's local table.
    int LargestTableBits() const;

    // 1 = run-length-style encoder when writing, anything else LZW.
    uint8_t CompressionKind() const { return compressionKind_; }
    void SetCompressionKind(uint8_t Kind) { compressionKind_ = Kind; }

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    // Optimises first (all options, reduction method 0) when OptimizeOnWrite is on.
    void WriteData(TStream& Stream) override;

    // Makes the image smaller without changing what it shows (image_optimizer.cpp). Nothing
    // happens to an empty image; otherwise every painter is stopped and the painter list stays
    // locked until the end. When the steps would make the written file larger, the image is
    // put back as it was. Raises "Invalid reduction method" after the other steps when
    // ooReduceColors is asked for without ooCleanup and ReductionMethod is 9 (a given palette);
    // no reduction is done here. DitherKind and ReductionBits are accepted beside the method and
    // not used.
    void Optimize(TGIFOptimizeOptions Options, uint8_t ReductionMethod, uint8_t DitherKind,
                  int ReductionBits);

    // Clipboard. Saving fills the block of the picture being shown (the bitmap format) and in
    // addition offers the whole GIF file under GIFClipboardFormat (see OfferGIFFile); an empty
    // image leaves everything as it is. Loading takes a GIF file block or a bitmap; an empty Data
    // is looked up on the clipboard. Anything else raises "Unsupported clipboard format".
    void LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                 TPaletteHandle Palette) override;
    void SaveToClipboardFormat(TClipboardFormat& Format, TClipboardData& Data,
                               TPaletteHandle& Palette) override;

    // Stops every painter, drops the composite and frees all frames; the header becomes an
    // empty logical screen.
    void ClearImage();

    // Appends a frame: a TGIFSubImage is taken over as it is; any other picture becomes a new
    // frame. Raises "Object type not supported for operation" for anything else. Returns the new
    // frame's index.
    int AddFrame(std::unique_ptr<TGIFSubImage> Frame);
    int AddFrame(const TPersistent& Source);

    // Copying. From another GIF image: its header, frames and drawing settings (not its playback
    // speed, bit count, compression or events), reporting "Copying..." through the source's
    // progress handler. From any other picture: one frame made from it. Null clears the image.
    void Assign(const TPersistent& Source) override;
    void Assign(const TPersistent* Source);

    // Painters (painter.h). The list's lock also guards ViewPainter.
    TThreadList<TGIFPainter*>& PainterList() { return painterList_; }
    // The painter started by Draw; cleared by the painter when it ends.
    TGIFPainter* ViewPainter() const { return viewPainter_; }
    TThreadPriority PainterPriority() const { return painterPriority_; }
    void SetPainterPriority(TThreadPriority Value) { painterPriority_ = Value; }
    // Percent, 0..1000; handed to new painters and to the view painter.
    int PlaybackSpeed() const { return playbackSpeed_; }
    void SetPlaybackSpeed(int Percent);
    // Delays played as web browsers play them (10 ms units, 0 and 1 as 100 ms; painter.h)
    // instead of the classic timing. Handed to new painters and to the view painter, as the
    // playback speed is.
    bool BrowserTiming() const { return browserTiming_; }
    void SetBrowserTiming(bool Value);
    // The colour painters clear frame areas with; FillColorNone lets them choose. Read by
    // painters when they are created.
    TColor FillColor() const { return fillColor_; }
    void SetFillColor(TColor Value) { fillColor_ = Value; }
    // The clock new painters keep time with; null (the default) means the system clock.
    TPainterClock* PainterClock() const { return painterClock_; }
    void SetPainterClock(TPainterClock* Clock) { painterClock_ = Clock; }

    // A painter for Rect of Canvas with Flags, listed in PainterList, with the image's events.
    // Threaded, it is returned not yet started; otherwise its run happens here and the result is
    // null. Null also for an empty image or an empty rectangle. OwnerSlot is set to the result.
    TGIFPainter* CreatePainter(TGIFPainter** OwnerSlot, TCanvas& Canvas, TGIFDrawFlags Flags,
                               const TRect& Rect);
    // Stops the view painter and waits until it has ended, serving the painters' main-thread
    // requests meanwhile; then drops the composite.
    void StopViewPainter();
    // Stops every painter and waits for the threaded ones to end; then drops the composite.
    void StopAllPainters();
    void PauseAllPainters();
    // Starts new painters and resumes paused ones.
    void ResumeAllPainters();

    // The bitmap the view painter paints into, made when missing: of the logical screen's size,
    // scaled down to CompositePixelLimit pixels when the screen is larger.
    TBitmap& EnsureCompositeBitmap();
    // Stops the view painter (without waiting) and frees the composite.
    void DropComposite();
    // The picture being shown: the composite while an animation runs, else the first frame at
    // its place on the logical screen (a bitmap of the composite's size, unless the frame fills
    // a screen within CompositePixelLimit). Null for an empty image. Owned by the image.
    TBitmap* GetCompositeBitmap();
    TBitmap* CompositeBitmap() const { return compositeBitmap_.get(); }

    TNotifyEvent OnAnimationStart;
    TNotifyEvent OnBeforeFrame;
    TNotifyEvent OnAfterFrame;
    TNotifyEvent OnLoopPass;
    TNotifyEvent OnAnimationEnd;

    // The sink of every model warning: calls OnModelWarning when it is set, and during a load
    // keeps the warning among LoadWarnings.
    virtual void ReportWarning(TObject* Sender, TGIFReportLevel Level, const std::string& Message);
    TGIFWarning OnModelWarning;

    struct TLoadWarning {
        TGIFReportLevel Level;
        std::string Message;
    };
    // The distinct warnings the last LoadFromStream reported, in order, at most LoadWarningLimit:
    // kept with the image, so that a load no handler listened to (one made on another thread
    // ahead of time) still tells what it met.
    static constexpr size_t LoadWarningLimit = 16;
    const std::vector<TLoadWarning>& LoadWarnings() const { return loadWarnings_; }

    // Progress of long operations, on behalf of the image's parts.
    void ReportProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const std::string& Msg);

    // Pixel budget: frames reserve their pixel bytes here before allocating them, so that the
    // frames' pixels and the composite of the logical screen (CompositePixels) never pass
    // GIFPixelLimit together. The composite is counted from the screen's size whether or not it
    // has been made yet: drawing makes it, and a file is refused while it is read rather than
    // when it is first shown.
    void ReservePixels(int64_t Count);
    void ReleasePixels(int64_t Count) { allocatedPixels_ -= Count; }
    // The frames whose packed indices are unpacked now (KeepFramesPacked).
    TGIFUnpackedFrames& UnpackedFrames() { return unpackedFrames_; }
    const TGIFUnpackedFrames& UnpackedFrames() const { return unpackedFrames_; }
    // Pixels the frames hold (the composite is not among them).
    int64_t AllocatedPixels() const { return allocatedPixels_; }
    // Pixels of the composite bitmap of the current logical screen (CompositeArea).
    int64_t CompositePixels() const;

    // Called by the global table after every change of its content: drops ScreenPalette.
    void GlobalTableChanged();

    // How the image is drawn (frame rendering reads dfDither and dfAutoDither).
    TGIFDrawFlags DrawFlags() const { return drawFlags_; }
    // A new value stops the view painter, drops every rendered frame and palette and announces
    // the change.
    void SetDrawFlags(TGIFDrawFlags Flags);
    // dfDither set, and dfAutoDither clear or the screen a palette display.
    bool ShouldDither() const;
    // Drops the composite, the image's palette and every frame's bitmap and palette; a single
    // frame without a
    // global table has its local table moved into the global one.
    void ResetRendering();

    // The palette of the whole image, kept as ScreenPalette once made: the cube when dithering,
    // else the global table's, else the first frame's. Raises "No global or local color table
    // defined" when there is no table to make it from.
    TPaletteHandle GetPalette();
    TPaletteHandle Palette() override { return GetPalette(); }
    void SetPalette(TPaletteHandle Value) override;
    const TPaletteHandle& ScreenPalette() const { return screenPalette_; }

    // Reduction of true-colour pictures imported into frames.
    uint8_t ReductionMethod() const { return reductionMethod_; }
    void SetReductionMethod(uint8_t Method) { reductionMethod_ = Method; }
    uint8_t DitherKind() const { return ditherKind_; }
    void SetDitherKind(uint8_t Kind) { ditherKind_ = Kind; }
    int ReductionBitCount() const { return reductionBitCount_; }
    void SetReductionBitCount(int Bits) { reductionBitCount_ = Bits; }

    // The unit-wide defaults again (gif_defaults.h), as a new image takes them; a change of the
    // drawing flags drops what was rendered with the old ones.
    void CopyUnitDefaults() override;

    std::string ClassName() const override { return "TGIFImage"; }

protected:
    // A bitmap receives the picture being shown (GetCompositeBitmap); it is emptied when the
    // image is. Other destinations raise EConvertError.
    void AssignTo(TPersistent& Dest) const override;

private:
    void AssignImage(const TGIFImage& Source);
    // Drops the composite, the image's palette and every frame's bitmap and palette.
    void DropRenderings();
    void PaintBitmap(TBitmap& Bitmap, TCanvas& Canvas, const TRect& Rect);
    // Serves the painters' main-thread requests once, yielding when there is none. False when a
    // quit request was met (it is posted again).
    bool ServePainterRequests();
    std::unique_ptr<TBitmap> NewCompositeBitmap();

    int64_t allocatedPixels_ = 0;
    // Declared before the frames, which leave it as they are destroyed.
    TGIFUnpackedFrames unpackedFrames_;
    std::unique_ptr<TGIFImageList> frames_;
    std::unique_ptr<TGIFHeader> header_;
    uint8_t compressionKind_;
    TGIFDrawFlags drawFlags_;
    uint8_t reductionMethod_;
    uint8_t ditherKind_;
    int reductionBitCount_;
    TPaletteHandle screenPalette_;
    bool inDraw_ = false;
    bool loading_ = false;
    std::vector<TLoadWarning> loadWarnings_;
    bool inPaletteQuery_ = false;
    TThreadList<TGIFPainter*> painterList_;
    TGIFPainter* viewPainter_ = nullptr;
    TThreadPriority painterPriority_;
    int playbackSpeed_;
    bool browserTiming_ = false;
    TColor fillColor_;
    TPainterClock* painterClock_ = nullptr;
    std::unique_ptr<TBitmap> compositeBitmap_;
    // The still picture GetCompositeBitmap hands out while there is no composite.
    std::unique_ptr<TBitmap> stillBitmap_;
};
