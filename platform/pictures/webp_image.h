// TWebPImage: a WebP file. A still picture is read by Qt's plugin as every other plugin format; an
// animation of more than one frame is demuxed by libwebp and shows one frame at a time, composed
// on demand (TWebPAnimation), so that a player can show any frame without all of them in memory.
#pragma once

#include <memory>

#include "platform/bitmap.h"
#include "platform/pictures/plugin_image.h"

class TWebPAnimation;

class TWebPImage : public TPluginImage {
public:
    TWebPImage();
    ~TWebPImage() override;

    // An animation draws the frame shown (the first until another is shown).
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    bool Transparent() const override;

    // Null for a still picture.
    TWebPAnimation* Animation() const { return animation_.get(); }
    // The frame drawn; -1 for a still picture.
    int ShownFrame() const;
    // Draws the picture playback shows at frame Index (clamped) from now on, and tells the
    // picture's holders (Changed). Nothing for a still picture.
    void ShowFrame(int Index);
    // The frame drawn as a 32-bit bitmap (unpremultiplied alpha); empty for a still picture.
    const TBitmap& ShownBitmap() const { return shown_; }

    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TWebPImage"; }

protected:
    void DecodeFile(const std::vector<uint8_t>& Bytes) override;
    bool CopyDecodedFrom(const TRawBytesGraphic& Source) override;

private:
    void TakeFrame();

    std::unique_ptr<TWebPAnimation> animation_;
    TBitmap shown_;
};
