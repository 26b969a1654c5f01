// TWebPAnimation: the frames of an animated WebP file, and the picture playback shows at any of
// them, reached forward or backward without holding every frame composed.
//
// libwebp's animation decoder composes only in order from the first frame, so a step back would
// decode the whole animation again. Here each frame is decoded alone (the demuxer's frame through
// WebPDecode) and laid on the canvas by the rules that decoder applies (key frames, blending of
// unpremultiplied pixels, disposal to transparent), so that a frame can be composed forward from a
// canvas kept earlier. The canvas after every KeyInterval()-th frame is kept once a step or pass
// reaches it; the interval is chosen so that the kept canvases stay within a byte budget, and a
// step composes at most KeyInterval() frames.
//
// Pixels are QImage::Format_ARGB32 (not premultiplied), transparent where no frame covers the
// canvas. Not thread-safe: one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

struct WebPDemuxer;

class TWebPAnimation {
public:
    struct TFrameInfo {
        int X = 0;
        int Y = 0;
        int Width = 0;
        int Height = 0;
        int DurationMs = 0;               // as stored
        bool Blend = true;                // laid over the canvas, else replacing its rectangle
        bool DisposeToBackground = false; // its rectangle cleared to transparent after showing
        bool HasAlpha = false;
    };

    // Bytes held for the kept canvases by default: a few screens' worth.
    static constexpr int64_t DefaultKeptBytes = int64_t{48} << 20;

    // Raises EInvalidGraphic "Image is not valid" for bytes the demuxer cannot read whole, and
    // "Image exceeds the pixel limit" for a canvas of more than PixelLimit pixels, before any
    // frame is decoded. KeyInterval 0 chooses one from the frame count and KeptBytes.
    TWebPAnimation(std::shared_ptr<const std::vector<uint8_t>> Bytes, int64_t PixelLimit,
                   int KeyInterval = 0, int64_t KeptBytes = DefaultKeptBytes);
    ~TWebPAnimation();
    TWebPAnimation(const TWebPAnimation&) = delete;
    TWebPAnimation& operator=(const TWebPAnimation&) = delete;

    // True when Bytes hold a WebP animation of more than one frame; a single frame is a still.
    static bool HoldsAnimation(const std::vector<uint8_t>& Bytes);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int FrameCount() const { return static_cast<int>(frames_.size()); }
    const TFrameInfo& Frame(int Index) const { return frames_.at(static_cast<size_t>(Index)); }
    // Passes to play; 0 without end.
    int LoopCount() const { return loopCount_; }
    int KeyInterval() const { return interval_; }
    const std::shared_ptr<const std::vector<uint8_t>>& Bytes() const { return bytes_; }

    // The canvas once frame Index (clamped to the frames) has been shown. A frame that does not
    // decode leaves the canvas as it was before it. The image stays valid until the next call.
    const QImage& Compose(int Index);
    // The frame Compose last returned; -1 before the first call.
    int CurrentIndex() const { return current_; }

    // Bytes held by the kept canvases and the two working ones.
    int64_t HeldBytes() const;

private:
    struct TKept {
        QImage Disposed; // the canvas the next frame starts from
        bool KeyFrame = false;
    };

    bool IsKeyFrame(int Index, bool PreviousWasKey) const;
    void ComposeNext();
    bool DecodeInto(int Index, QImage& Canvas) const;

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    WebPDemuxer* demux_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int loopCount_ = 0;
    int interval_ = 1;
    std::vector<TFrameInfo> frames_;
    std::vector<TKept> kept_; // index k: after frame k * interval_ (null until reached)

    int current_ = -1;
    bool currentKey_ = false;
    QImage canvas_;   // after frame current_ is shown
    QImage disposed_; // after its disposal: where frame current_ + 1 starts
};
