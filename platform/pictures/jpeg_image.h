// TJPEGImage: a JPEG picture, decoded with libjpeg into a bitmap held for drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "platform/graphic.h"

// The most pixels a JPEG may declare (2^27, about 400 MB as 24-bit pixels). A larger picture
// fails with "JPEG image exceeds the pixel limit" before its pixels are allocated; a program may
// lower it.
inline int64_t JPEGPixelLimit = int64_t{1} << 27;

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    void Draw(TCanvas& Canvas, const TRect& Rect) override;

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
    // The decoded pixels; null while empty.
    const TBitmap* Bitmap() const { return bitmap_.get(); }

    // Reads the rest of the stream as one JPEG file. Raises EInvalidGraphic for anything libjpeg
    // cannot decode whole (also a file that ends early) and for a size beyond JPEGPixelLimit.
    void LoadFromStream(TStream& Stream) override;
    // Writes the file's bytes as they were read.
    void SaveToStream(TStream& Stream) override;

    void Assign(const TPersistent& Source) override;
    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TJPEGImage"; }

private:
    std::vector<uint8_t> data_;
    std::unique_ptr<TBitmap> bitmap_;
    bool grayscale_ = false;
};
