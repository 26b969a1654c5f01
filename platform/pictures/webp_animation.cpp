/*
 * Plays an animated WebP file by composing frames on demand from a libwebp demuxer kept open over
 * the shared file bytes. The constructor checks the canvas and every frame rectangle and picks an
 * interval; the disposed canvas of every interval-th frame is kept, so Compose seeks by replaying
 * from the nearest kept canvas or the frame shown now. ComposeNext starts a frame from a blank
 * canvas when it is key, otherwise from a copy of the previous disposed canvas, decodes the
 * rectangle into it and blends.
 */
#include "platform/pictures/webp_animation.h"

#include <algorithm>
#include <set>

#include <QtEndian>
#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/exceptions.h"

namespace {

// Kept canvases at most, whatever the budget allows: a few, spaced through the animation.
constexpr int64_t MostKeptCanvases = 32;

// QImage::Format_ARGB32 holds each pixel as one native 32-bit word 0xAARRGGBB.
constexpr WEBP_CSP_MODE CanvasMode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

[[noreturn]] void InvalidAnimation() {
    throw EInvalidGraphic("Image is not valid");
}

// One colour channel of Source laid over Target, both unpremultiplied, with the integer
// arithmetic libwebp's animation decoder uses, so that both compose the same bytes.
uint32_t BlendChannel(uint32_t Source, uint32_t SourceAlpha, uint32_t Target, uint32_t TargetAlpha,
                      uint32_t Scale, int Shift) {
    // Scale is 2^24 / alpha, so the shift divides by the composed alpha: source 200 at alpha 128
    // over target 100 with factor 127 gives 38300 x 65793 >> 24 = 150. Channels are at most 255,
    // so the product stays below 255 x 2^24 and fits 32 bits.
    const uint32_t source = (Source >> Shift) & 0xffU;
    const uint32_t target = (Target >> Shift) & 0xffU;
    const uint32_t unscaled = source * SourceAlpha + target * TargetAlpha;
    return ((unscaled * Scale) >> 24) & 0xffU;
}

uint32_t BlendPixel(uint32_t Source, uint32_t Target) {
    // Past this, alpha is at least the source's, never zero, so the division below is defined.
    const uint32_t sourceAlpha = Source >> 24;
    if (sourceAlpha == 0)
        return Target;
    const uint32_t targetAlpha = Target >> 24;
    // The target shows through as far as the source leaves it uncovered: target alpha 255 under
    // source alpha 128 keeps (255 x 128) >> 8 = 127.
    const uint32_t targetFactor = (targetAlpha * (256 - sourceAlpha)) >> 8;
    const uint32_t alpha = sourceAlpha + targetFactor;
    const uint32_t scale = (uint32_t{1} << 24) / alpha;
    return BlendChannel(Source, sourceAlpha, Target, targetFactor, scale, 0) |
           (BlendChannel(Source, sourceAlpha, Target, targetFactor, scale, 8) << 8) |
           (BlendChannel(Source, sourceAlpha, Target, targetFactor, scale, 16) << 16) |
           (alpha << 24);
}

bool Inside(const TWebPAnimation::TFrameInfo& Frame, int X, int Y) {
    return X >= Frame.X && X < Frame.X + Frame.Width && Y >= Frame.Y && Y < Frame.Y + Frame.Height;
}

void ClearRect(QImage& Canvas, const TWebPAnimation::TFrameInfo& Frame) {
    for (int y = Frame.Y; y < Frame.Y + Frame.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(Canvas.scanLine(y));
        std::fill(row + Frame.X, row + Frame.X + Frame.Width, 0U);
    }
}

QImage BlankCanvas(int Width, int Height) {
    QImage canvas(Width, Height, QImage::Format_ARGB32);
    if (canvas.isNull())
        throw EOutOfMemory("Out of memory");
    canvas.fill(0U);
    return canvas;
}

struct TDemuxDeleter {
    void operator()(WebPDemuxer* Demux) const { WebPDemuxDelete(Demux); }
};

} // namespace

// A file the demuxer refuses is not an animation, nor is one with a single frame even when its
// animation flag is set.
bool TWebPAnimation::HoldsAnimation(const std::vector<uint8_t>& Bytes) {
    const WebPData data{Bytes.data(), Bytes.size()};
    const std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        return false;
    return (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) != 0 &&
           WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT) > 1;
}

TWebPAnimation::TWebPAnimation(std::shared_ptr<const std::vector<uint8_t>> Bytes,
                               int64_t PixelLimit, int KeyInterval, int64_t KeptBytes)
    : bytes_(std::move(Bytes)) {
    if (!bytes_ || bytes_->empty())
        InvalidAnimation();
    // bytes_ holds the file for as long as the demuxer made over it; the demuxer stays in a
    // unique_ptr until every check passes, since a throwing constructor runs no destructor.
    const WebPData data{bytes_->data(), bytes_->size()};
    std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&data));
    if (!demux)
        InvalidAnimation();
    width_ = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    height_ = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (width_ <= 0 || height_ <= 0)
        InvalidAnimation();
    // The limit is checked before any canvas of width x height 32-bit pixels is allocated.
    if (int64_t{width_} * height_ > PixelLimit)
        throw EInvalidGraphic("Image exceeds the pixel limit");
    loopCount_ = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));

    WebPIterator iter;
    // The demuxer numbers frames from 1, which is also why DecodeInto adds 1 to its index.
    if (!WebPDemuxGetFrame(demux.get(), 1, &iter))
        InvalidAnimation();
    do {
        TFrameInfo frame;
        frame.X = iter.x_offset;
        frame.Y = iter.y_offset;
        frame.Width = iter.width;
        frame.Height = iter.height;
        frame.DurationMs = iter.duration;
        frame.Blend = iter.blend_method == WEBP_MUX_BLEND;
        frame.DisposeToBackground = iter.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
        frame.HasAlpha = iter.has_alpha != 0;
        // The demuxer checks that frames lie on the canvas; a rectangle outside it would make
        // every later write go astray, so it is checked here too.
        if (frame.X < 0 || frame.Y < 0 || frame.Width <= 0 || frame.Height <= 0 ||
            int64_t{frame.X} + frame.Width > width_ || int64_t{frame.Y} + frame.Height > height_) {
            WebPDemuxReleaseIterator(&iter);
            InvalidAnimation();
        }
        frames_.push_back(frame);
    } while (WebPDemuxNextFrame(&iter));
    WebPDemuxReleaseIterator(&iter);

    // The budget buys KeptBytes / canvasBytes canvases, clamped to 1..32: a 500 x 400 canvas takes
    // 800,000 bytes, so 8,000,000 bytes keep 10, and 95 frames give interval ceil(95 / 10) = 10
    // and 10 slots for frames 0, 10, ..., 90.
    const int64_t canvasBytes = int64_t{width_} * height_ * 4;
    const int64_t keptCount = std::clamp<int64_t>(KeptBytes / canvasBytes, 1, MostKeptCanvases);
    const auto frameCount = static_cast<int64_t>(frames_.size());
    interval_ =
        KeyInterval > 0
            ? KeyInterval
            : static_cast<int>(std::max<int64_t>(1, (frameCount + keptCount - 1) / keptCount));
    kept_.resize(static_cast<size_t>((frameCount + interval_ - 1) / interval_));
    demux_ = demux.release();
}

TWebPAnimation::~TWebPAnimation() {
    WebPDemuxDelete(demux_);
}

// A key frame composes the same whatever came before: frame 0; a full-canvas frame that is opaque
// or does not blend; or a frame after one that cleared to background and either covered the canvas
// or was key, since a key frame's canvas is blank outside its rectangle and clearing it leaves all
// transparent.
bool TWebPAnimation::IsKeyFrame(int Index, bool PreviousWasKey) const {
    if (Index == 0)
        return true;
    const TFrameInfo& frame = Frame(Index);
    const auto full = [this](const TFrameInfo& Info) {
        return Info.Width == width_ && Info.Height == height_;
    };
    if (full(frame) && (!frame.HasAlpha || !frame.Blend))
        return true;
    const TFrameInfo& previous = Frame(Index - 1);
    return previous.DisposeToBackground && (full(previous) || PreviousWasKey);
}

bool TWebPAnimation::DecodeInto(int Index, QImage& Canvas) const {
    WebPIterator iter;
    if (!WebPDemuxGetFrame(demux_, Index + 1, &iter))
        return false;
    const TFrameInfo& frame = Frame(Index);
    bool decoded = false;
    WebPDecoderConfig config;
    // The bitstream's own size must be the rectangle's, or its rows would not fit in it.
    if (WebPInitDecoderConfig(&config) &&
        WebPGetFeatures(iter.fragment.bytes, iter.fragment.size, &config.input) == VP8_STATUS_OK &&
        config.input.width == frame.Width && config.input.height == frame.Height) {
        const auto stride = static_cast<int>(Canvas.bytesPerLine());
        config.output.colorspace = CanvasMode;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = Canvas.bits() + int64_t{frame.Y} * stride + frame.X * 4;
        config.output.u.RGBA.stride = stride;
        // The last row needs only the rectangle's width: a 100 x 50 rectangle on a 500-pixel-wide
        // canvas (stride 2000) needs 2000 x 49 + 400 = 98,400 bytes from its first pixel.
        config.output.u.RGBA.size =
            static_cast<size_t>(int64_t{stride} * (frame.Height - 1) + int64_t{frame.Width} * 4);
        decoded = WebPDecode(iter.fragment.bytes, iter.fragment.size, &config) == VP8_STATUS_OK;
        WebPFreeDecBuffer(&config.output);
    }
    WebPDemuxReleaseIterator(&iter);
    return decoded;
}

void TWebPAnimation::ComposeNext() {
    const int index = current_ + 1;
    const TFrameInfo& frame = Frame(index);
    const bool key = IsKeyFrame(index, currentKey_);
    // A non-key canvas is a deep copy, so decoding into it leaves previous holding the pixels
    // underneath for blending.
    const QImage previous = disposed_;
    // Should allocation below throw, canvas_ stays empty while current_ still names the frame
    // before.
    canvas_ = QImage();
    QImage canvas = key ? BlankCanvas(width_, height_) : previous.copy();
    if (canvas.isNull())
        throw EOutOfMemory("Out of memory");
    // A frame that does not decode adds nothing of its own, so nothing is blended either.
    if (DecodeInto(index, canvas) && !key && frame.Blend) {
        // Where the frame before was cleared, the canvas is transparent and the frame's pixels
        // stand as decoded.
        const TFrameInfo* cleared =
            Frame(index - 1).DisposeToBackground ? &Frame(index - 1) : nullptr;
        for (int y = frame.Y; y < frame.Y + frame.Height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(canvas.scanLine(y));
            const auto* under = reinterpret_cast<const uint32_t*>(previous.constScanLine(y));
            for (int x = frame.X; x < frame.X + frame.Width; ++x) {
                // Pixels blended are those not opaque and outside the cleared rectangle; a wholly
                // transparent one takes the pixel previous held there unchanged.
                if ((row[x] >> 24) == 0xffU || (cleared != nullptr && Inside(*cleared, x, y)))
                    continue;
                row[x] = BlendPixel(row[x], under[x]);
            }
        }
    }
    canvas_ = std::move(canvas);
    // ClearRect writes through scanLine, which detaches disposed_ from canvas_, so the shown
    // canvas keeps this frame's pixels.
    disposed_ = canvas_;
    if (frame.DisposeToBackground)
        ClearRect(disposed_, frame);
    current_ = index;
    currentKey_ = key;
    // Slot k holds the state frame k x interval_ + 1 starts from, with its key flag.
    if (index % interval_ == 0)
        kept_[static_cast<size_t>(index / interval_)] = {disposed_, key};
}

const QImage& TWebPAnimation::Compose(int Index) {
    const int target = std::clamp(Index, 0, FrameCount() - 1);
    if (target == current_)
        return canvas_;
    // The latest state before the target: the frame shown now, or a kept canvas.
    int start = current_ < target ? current_ : -1;
    // A slot holds the state after its frame, so only slots before target serve: with interval 10,
    // shown frame 3 and target 37 the search takes slot 3 and replays 31 to 37; target 30 takes
    // slot 2 and replays 21 to 30. Unfilled slots are null and skipped.
    for (int k = (target - 1) / interval_; target > 0 && k >= 0 && k * interval_ > start; --k) {
        const TKept& kept = kept_[static_cast<size_t>(k)];
        if (kept.Disposed.isNull())
            continue;
        start = k * interval_;
        disposed_ = kept.Disposed;
        currentKey_ = kept.KeyFrame;
        canvas_ = QImage();
        break;
    }
    // Replay from nothing starts at frame 0, always key, so the empty disposed_ is never copied or
    // read.
    if (start < 0) {
        disposed_ = QImage();
        currentKey_ = false;
    }
    current_ = start;
    while (current_ < target)
        ComposeNext();
    return canvas_;
}

int64_t TWebPAnimation::HeldBytes() const {
    // Kept canvases, canvas_ and disposed_ may share pixels, so each buffer counts once, by
    // address.
    std::set<const uchar*> counted;
    int64_t bytes = 0;
    const auto add = [&](const QImage& Image) {
        if (!Image.isNull() && counted.insert(Image.constBits()).second)
            bytes += Image.sizeInBytes();
    };
    for (const TKept& kept : kept_)
        add(kept.Disposed);
    add(canvas_);
    add(disposed_);
    return bytes;
}
