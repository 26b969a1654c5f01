// TJPEGImage: a JPEG picture, decoded with libjpeg into a bitmap held for drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/pictures/raw_bytes_graphic.h"

// The most pixels a JPEG may declare (2^27). A larger picture fails with "JPEG image exceeds the
// pixel limit" before its pixels are allocated; a program may lower it.
inline int64_t JPEGPixelLimit = int64_t{1} << 27;
// The most pixels a JPEG is decoded to (2^24, 4096 x 4096, 48 MiB as 24-bit pixels): a larger
// picture is decoded at half, a quarter or an eighth of its size, the largest of them within
// this, and drawn stretched back to its own size. No screen shows more at once, and a file of a
// few kilobytes may declare 8192 x 8192 pixels.
inline int64_t JPEGDecodedPixelLimit = int64_t{1} << 24;
// The most memory libjpeg may take for its own work (128 MiB). A progressive picture keeps all
// its coefficients while it is read (2 to 6 bytes a pixel, whatever the scale it is decoded
// at); beyond this it fails with "JPEG image exceeds the memory limit" before any of it is
// allocated. A program may change it.
inline long JPEGWorkingMemoryLimit = 128L * 1024 * 1024;

class TJPEGImage : public TRawBytesGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    // The picture's own size, also when it was decoded at a smaller scale.
    int Width() const override;
    int Height() const override;
    // A JPEG's size is its picture's: these do nothing.
    void SetWidth(int Value) override { (void)Value; }
    void SetHeight(int Value) override { (void)Value; }
    bool Empty() const override { return !bitmap_ || bitmap_->Empty(); }

    // True for a greyscale picture (decoded to 8 bits), false for a colour one (24 bits).
    bool Grayscale() const { return grayscale_; }
    // pf8bit for greyscale, pf24bit for colour; pfDevice while empty.
    TPixelFormat PixelFormat() const;
    // The decoded pixels, smaller than Width x Height when the picture is larger than
    // JPEGDecodedPixelLimit; null while empty.
    const TBitmap* Bitmap() const { return bitmap_.get(); }

    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TJPEGImage"; }

protected:
    // Decodes one JPEG file. Raises EInvalidGraphic for anything libjpeg cannot decode whole (also
    // a file that ends early), for a size beyond JPEGPixelLimit and for work beyond
    // JPEGWorkingMemoryLimit.
    void DecodeFile(const std::vector<uint8_t>& Bytes) override;
    bool CopyDecodedFrom(const TRawBytesGraphic& Source) override;

private:
    std::unique_ptr<TBitmap> bitmap_;
    int width_ = 0;
    int height_ = 0;
    bool grayscale_ = false;
};
