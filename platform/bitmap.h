// TBitmap: a picture made of pixels, held in a QImage.
//
// Pixel formats (PixelFormatCode) and how they are held:
//   pfDevice (0)  the screen's format: 32-bit RGB (QImage::Format_RGB32)
//   pf1bit (1)    QImage::Format_Mono, most significant bit first, 2-entry colour table
//   pf4bit (2)    QImage::Format_Indexed8 with at most 16 colours: ONE BYTE per pixel in ScanLine
//   pf8bit (3)    QImage::Format_Indexed8 with a colour table of 256 entries
//   pf15bit (4)   QImage::Format_RGB555 (x RRRRR GGGGG BBBBB in a little-endian 16-bit word)
//   pf16bit (5)   QImage::Format_RGB16 (RRRRR GGGGGG BBBBB)
//   pf24bit (6)   QImage::Format_BGR888: blue, green, red bytes, as device-independent rows
//   pf32bit (7)   QImage::Format_ARGB32: blue, green, red, alpha bytes
// Rows are counted from the top and 4-byte aligned, except in an image given to SetImage over
// read-only rows held elsewhere: those are that image's bytesPerLine apart (BytesPerScanLine
// tells) until the first writable access (ScanLine, the canvas) gives the bitmap aligned rows of
// its own, as Qt copies such rows before any write.
//
// A palettised bitmap's colour table follows its palette; a true-colour bitmap only records its
// palette for the canvases that realise it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <QImage>

#include "platform/color.h"
#include "platform/graphic.h"
#include "platform/pixel_format.h"

class TCanvas;

// Device-dependent bitmaps are those in the screen's format (pfDevice).
enum TBitmapHandleType : uint8_t { bmDIB, bmDDB };

// tmAuto takes the transparent colour from the bottom-left pixel; tmFixed uses TransparentColor.
enum TTransparentMode : uint8_t { tmAuto, tmFixed };

// The most bytes a bitmap's pixels may take (2 GiB). A larger size is refused before anything is
// allocated, with EOutOfResources like a bitmap the system cannot make, so that a picture that
// declares a huge size gets the same clear error on every machine instead of the memory.
inline constexpr int64_t MaxBitmapBytes = int64_t{1} << 31;

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int Width, int Height, TPixelFormat Format = pfDevice);
    ~TBitmap() override;

    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int Value) override { SetSize(Value, height_); }
    void SetHeight(int Value) override { SetSize(width_, Value); }
    // Keeps the pixels that still fit; new pixels are 0 (black, or transparent black in pf32bit).
    // A size beyond MaxBitmapBytes raises EOutOfResources and leaves the bitmap as it was.
    void SetSize(int Width, int Height);
    bool Empty() const override { return width_ == 0 || height_ == 0; }

    TPixelFormat PixelFormat() const { return pixelFormat_; }
    // Converts the pixels; a palettised target takes its colours from the palette (or a fixed
    // table when there is none) by nearest colour.
    void SetPixelFormat(TPixelFormat Format);
    TBitmapHandleType HandleType() const { return pixelFormat_ == pfDevice ? bmDDB : bmDIB; }

    TPaletteHandle Palette() override { return palette_; }
    const TPaletteHandle& PaletteHandle() const { return palette_; }
    // A palettised bitmap's colour table becomes the palette's colours (indices are kept).
    void SetPalette(TPaletteHandle Value) override;

    // Row Y from the top, laid out as the pixel format says. Raises EInvalidGraphicOperation
    // "Scan line index out of range" outside 0 .. Height - 1.
    uint8_t* ScanLine(int Y);
    const uint8_t* ScanLine(int Y) const;
    int BytesPerScanLine() const;

    // The colour of one pixel (slow; for tests and single lookups).
    TColor PixelColor(int X, int Y) const;

    TCanvas& Canvas();

    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode Value);
    // A 1-bit bitmap of the same size whose bit is 1 where the pixel has the transparent colour.
    std::unique_ptr<TBitmap> CreateTransparencyMask() const;

    // The pixels as Qt holds them. SetImage takes the image as it is; Format says which pixel
    // format it stands for and must match the QImage format listed above.
    const QImage& Image() const { return image_; }
    void SetImage(QImage Image, TPixelFormat Format, TPaletteHandle Palette);

    // The device-independent image: Info is the header and colour table (and colour masks),
    // Bits the rows as the header describes them.
    void LoadFromDIB(std::span<const uint8_t> Info, std::span<const uint8_t> Bits);
    // Header, colour table and rows in one block.
    std::vector<uint8_t> SaveToDIB() const;
    // The bitmap-file image in its three parts: the 14-byte file header ("BM", total size,
    // offset of the rows), the device-independent header with its colour table, and the rows.
    void LoadFromFileImage(std::span<const uint8_t> FileHeader, std::span<const uint8_t> Info,
                           std::span<const uint8_t> Bits);

    // The bitmap-file image: "BM" file header, then the device-independent image.
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    void LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                 TPaletteHandle Palette) override;
    void SaveToClipboardFormat(TClipboardFormat& Format, TClipboardData& Data,
                               TPaletteHandle& Palette) override;

    // From another bitmap: a copy sharing the same palette handle.
    void Assign(const TPersistent& Source) override;
    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TBitmap"; }

private:
    friend class TCanvas;
    // The image the canvas paints on; the canvas reports the change.
    QImage& MutableImage() { return image_; }
    void Allocate(int Width, int Height, TPixelFormat Format);

    QImage image_;
    int width_ = 0;
    int height_ = 0;
    TPixelFormat pixelFormat_ = pfDevice;
    TPaletteHandle palette_;
    TTransparentMode transparentMode_ = tmAuto;
    TColor transparentColor_ = clBlack;
    std::unique_ptr<TCanvas> canvas_;
};

// A 1-bit bitmap made from rows of bits aligned to 16 bits, most significant bit first, as
// masks are built; and back. Bit 1 is white (index 1), bit 0 black.
std::unique_ptr<TBitmap> CreateMonoBitmap(int Width, int Height, const uint8_t* WordAlignedBits);
std::vector<uint8_t> GetMonoBitmapBits(const TBitmap& Bitmap);
