// TGIFImage: the GIF picture kind. Owns the model of one GIF file (header and frames) and
// reads and writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gif/gif_types.h"
#include "gif/header.h"
#include "gif/image_list.h"
#include "platform/graphic.h"

class TGIFImage : public TGraphic {
public:
    using TGIFWarning =
        std::function<void(TObject* Sender, TGIFReportLevel Level, const std::string& Message)>;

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

    // 1 = run-length-style encoder when writing, anything else LZW.
    uint8_t CompressionKind() const { return compressionKind_; }
    void SetCompressionKind(uint8_t Kind) { compressionKind_ = Kind; }

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

    // Frees all frames and resets the header to an empty logical screen.
    void ClearImage();

    // The sink of every model warning: calls OnModelWarning when it is set.
    virtual void ReportWarning(TObject* Sender, TGIFReportLevel Level, const std::string& Message);
    TGIFWarning OnModelWarning;

    // Progress of long operations, on behalf of the image's parts.
    void ReportProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const std::string& Msg);

    // Pixel budget: frames reserve their pixel bytes here before allocating them, so that one
    // image never holds more than GIFPixelLimit pixels.
    void ReservePixels(int64_t Count);
    void ReleasePixels(int64_t Count) { allocatedPixels_ -= Count; }
    int64_t AllocatedPixels() const { return allocatedPixels_; }

    // Called by the global table after every change of its content.
    void GlobalTableChanged() {}

    std::string ClassName() const override { return "TGIFImage"; }

private:
    int64_t allocatedPixels_ = 0;
    std::unique_ptr<TGIFImageList> frames_;
    std::unique_ptr<TGIFHeader> header_;
    uint8_t compressionKind_;
};
