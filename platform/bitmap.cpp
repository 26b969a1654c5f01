/*
 * Wraps a QImage as a bitmap with a pixel format, palette and transparency settings. Allocate and
 * SetImage are the two places where the image, size and format are replaced; resizing, format
 * changes and loading each end in one of them. Every palettised image gets a colour table with one
 * entry for each index its format can hold. Loading checks the BMP file header, decodes the DIB
 * with DecodeDIB and falls back to Qt's reader for layouts DecodeDIB rejects; saving writes that
 * header in front of the encoded DIB.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>

#include <QBuffer>
#include <QImageReader>

#include "platform/canvas.h"
#include "platform/dib_codec.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {

// pf4bit is held as one byte per pixel like pf8bit; pfDevice, pfCustom and any other value fall
// back to 32-bit RGB.
QImage::Format QtFormat(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    case pf32bit:
        return QImage::Format_ARGB32;
    case pfDevice:
    case pfCustom:
        break;
    }
    return QImage::Format_RGB32;
}

bool IsPalettised(TPixelFormat Format) {
    return Format == pf1bit || Format == pf4bit || Format == pf8bit;
}

// 2 entries for pf1bit, 16 for pf4bit, 256 for anything else.
int TableSize(TPixelFormat Format) {
    return Format == pf1bit ? 2 : Format == pf4bit ? 16 : 256;
}

// The colour table a palettised format gets: the palette's colours, or a fixed table, padded
// with black so that every index the format can hold has a colour.
QList<QRgb> ColorTableFor(TPixelFormat Format, const TPaletteHandle& Palette) {
    QList<QRgb> table;
    if (Palette) {
        table = Palette->ColorTable();
    } else if (Format == pf1bit) {
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else {
        table = (Format == pf4bit ? SystemPalette16() : HalftonePalette())->ColorTable();
    }
    const int size = TableSize(Format);
    // A longer table is cut: a 256-colour palette given to a pf4bit bitmap keeps only its first 16
    // entries.
    if (table.size() > size)
        table.resize(size);
    while (table.size() < size)
        table.append(qRgb(0, 0, 0));
    return table;
}

// Every byte 0, row padding included, so that rows compare and save the same every time.
void ClearImage(QImage& Image) {
    std::memset(Image.bits(), 0, static_cast<size_t>(Image.sizeInBytes()));
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int Width, int Height, TPixelFormat Format) {
    Allocate(Width, Height, Format);
}

TBitmap::~TBitmap() = default;

void TBitmap::Allocate(int Width, int Height, TPixelFormat Format) {
    // Negative sizes count as 0, and a 0 side leaves a null image with the size and format still
    // recorded.
    Width = std::max(0, Width);
    Height = std::max(0, Height);
    QImage image;
    if (Width > 0 && Height > 0) {
        const int64_t bits = QImage::toPixelFormat(QtFormat(Format)).bitsPerPixel();
        // Rows are padded to 32 bits before the size is checked against MaxBitmapBytes: width 10
        // at 8 bits gives (80 + 31) / 32 * 4 = 12 bytes a row.
        const int64_t rowBytes = (Width * bits + 31) / 32 * 4;
        if (rowBytes * Height > MaxBitmapBytes)
            throw EOutOfResources("Out of system resources");
        image = QImage(Width, Height, QtFormat(Format));
        // Qt returns a null image when it cannot allocate; that is reported the same way as a
        // bitmap over the limit.
        if (image.isNull())
            throw EOutOfResources("Out of system resources");
        if (IsPalettised(Format))
            image.setColorTable(ColorTableFor(Format, palette_));
        ClearImage(image);
    }
    // Only a bitmap that was made changes size.
    pixelFormat_ = Format;
    width_ = Width;
    height_ = Height;
    image_ = std::move(image);
}

void TBitmap::SetSize(int Width, int Height) {
    Width = std::max(0, Width);
    Height = std::max(0, Height);
    // An unchanged size returns early and does not call Changed.
    if (Width == width_ && Height == height_)
        return;
    // QImage shares its data, so this copy keeps the old pixels alive while Allocate replaces
    // image_.
    const QImage old = image_;
    Allocate(Width, Height, pixelFormat_);
    if (!old.isNull() && !image_.isNull()) {
        const int rows = std::min(old.height(), image_.height());
        // Overlapping rows are copied, each cut to the shorter row: an 8-bit bitmap going from 10
        // to 20 pixels wide copies 12 bytes into each 20-byte row, and the rest stays zero.
        const int bytes = static_cast<int>(std::min(old.bytesPerLine(), image_.bytesPerLine()));
        for (int y = 0; y < rows; ++y)
            std::memcpy(image_.scanLine(y), old.constScanLine(y), static_cast<size_t>(bytes));
    }
    Changed(this);
}

void TBitmap::SetPixelFormat(TPixelFormat Format) {
    if (Format == pixelFormat_)
        return;
    // Without pixels only the format is recorded; the next Allocate uses it.
    if (image_.isNull()) {
        pixelFormat_ = Format;
        Changed(this);
        return;
    }
    QImage converted;
    if (IsPalettised(Format)) {
        // Qt keeps an indexed image as it is when the target is indexed too, so go through true
        // colour to match the new table.
        const QImage source = image_.convertToFormat(QImage::Format_RGB32);
        const QList<QRgb> table = ColorTableFor(Format, palette_);
        converted = source.convertToFormat(QtFormat(Format), table, Qt::ThresholdDither);
        // A bitmap without a palette takes the table it was matched to, so its palette and its
        // pixels agree.
        if (!palette_)
            palette_ = CreatePaletteFromColors(table);
    } else {
        converted = image_.convertToFormat(QtFormat(Format));
    }
    if (converted.isNull())
        throw EOutOfResources("Out of system resources");
    image_ = std::move(converted);
    pixelFormat_ = Format;
    Changed(this);
}

void TBitmap::SetPalette(TPaletteHandle Value) {
    // Setting the same handle again neither marks the palette modified nor calls Changed.
    if (Value == palette_)
        return;
    palette_ = std::move(Value);
    // Only a palettised image gets the new table; its index bytes stay as they were, so they show
    // the new colours.
    if (!image_.isNull() && IsPalettised(pixelFormat_))
        image_.setColorTable(ColorTableFor(pixelFormat_, palette_));
    SetPaletteModified(true);
    Changed(this);
}

uint8_t* TBitmap::ScanLine(int Y) {
    // Rows are checked against the recorded height; an empty bitmap has no rows, so any Y throws.
    if (Y < 0 || Y >= height_ || image_.isNull())
        throw EInvalidGraphicOperation("Scan line index out of range");
    return image_.scanLine(Y);
}

const uint8_t* TBitmap::ScanLine(int Y) const {
    if (Y < 0 || Y >= height_ || image_.isNull())
        throw EInvalidGraphicOperation("Scan line index out of range");
    return image_.constScanLine(Y);
}

int TBitmap::BytesPerScanLine() const {
    return image_.isNull() ? 0 : static_cast<int>(image_.bytesPerLine());
}

TColor TBitmap::PixelColor(int X, int Y) const {
    // Coordinates outside the bitmap give black instead of throwing.
    if (X < 0 || Y < 0 || X >= width_ || Y >= height_)
        return clBlack;
    return QRgbToColor(image_.pixel(X, Y));
}

TCanvas& TBitmap::Canvas() {
    // The canvas is made on first use and kept for the bitmap's lifetime.
    if (!canvas_)
        canvas_ = std::make_unique<TCanvas>(*this);
    return *canvas_;
}

TColor TBitmap::TransparentColor() const {
    if (transparentMode_ == tmFixed)
        return transparentColor_;
    // In automatic mode the colour is that of the bottom-left pixel; an empty bitmap gives black.
    if (Empty())
        return clBlack;
    return PixelColor(0, height_ - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
    // Only the RGB bits are kept, and giving a colour switches the bitmap to fixed mode.
    transparentColor_ = Value & 0xFFFFFF;
    transparentMode_ = tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == transparentMode_)
        return;
    transparentMode_ = Value;
    Changed(this);
}

std::unique_ptr<TBitmap> TBitmap::CreateTransparencyMask() const {
    // Allocate clears the mask, so every bit starts at 0 (opaque) and an empty bitmap gets an
    // all-zero mask.
    auto mask = std::make_unique<TBitmap>(width_, height_, pf1bit);
    if (Empty())
        return mask;
    const QRgb key = ColorToQRgb(TransparentColor()) & 0xFFFFFF;
    // Converting to RGB32 lets every pixel be read as a QRgb, whatever the source format.
    const QImage source = image_.convertToFormat(QImage::Format_RGB32);
    QImage& bits = mask->image_;
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uint8_t* out = bits.scanLine(y);
        // Bits are filled most significant first: x = 10 sets 0x80 >> 2 = 0x20 in byte 10 >> 3 = 1
        // of the row.
        for (int x = 0; x < width_; ++x)
            if ((row[x] & 0xFFFFFF) == key)
                out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return mask;
}

void TBitmap::SetImage(QImage Image, TPixelFormat Format, TPaletteHandle Palette) {
    // A null image is accepted with any format; a non-null one must be in exactly the Qt format
    // that Format maps to.
    if (!Image.isNull() && Image.format() != QtFormat(Format))
        throw EInvalidGraphicOperation("Image format does not match the pixel format");
    palette_ = std::move(Palette);
    // A short colour table is padded with black, so that every index byte has a colour.
    if (!Image.isNull() && IsPalettised(Format) && Image.colorCount() < TableSize(Format)) {
        QList<QRgb> table = Image.colorTable();
        while (table.size() < TableSize(Format))
            table.append(qRgb(0, 0, 0));
        Image.setColorTable(table);
    }
    image_ = std::move(Image);
    pixelFormat_ = Format;
    // The size is taken from the image, so a null image leaves the bitmap 0 by 0.
    width_ = image_.width();
    height_ = image_.height();
    Changed(this);
}

void TBitmap::LoadFromDIB(std::span<const uint8_t> Info, std::span<const uint8_t> Bits) {
    auto decoded = DecodeDIB(Info, Bits);
    if (!decoded)
        throw EInvalidGraphic("Bitmap image is not valid");
    SetImage(std::move(decoded->Image), decoded->Format, std::move(decoded->Palette));
}

std::vector<uint8_t> TBitmap::SaveToDIB() const {
    return EncodeDIB(image_, pixelFormat_);
}

namespace {

uint32_t FileHeaderField(std::span<const uint8_t> Header, size_t Offset) {
    // A little-endian 32-bit field of the file header.
    return static_cast<uint32_t>(Header[Offset]) | (Header[Offset + 1] << 8) |
           (Header[Offset + 2] << 16) | (static_cast<uint32_t>(Header[Offset + 3]) << 24);
}

} // namespace

void TBitmap::LoadFromFileImage(std::span<const uint8_t> FileHeader, std::span<const uint8_t> Info,
                                std::span<const uint8_t> Bits) {
    // Besides the "BM" mark, the pixel offset must equal header plus info size, so that the rows
    // follow the info block directly.
    if (FileHeader.size() < BitmapFileHeaderSize || FileHeader[0] != 'B' || FileHeader[1] != 'M' ||
        FileHeaderField(FileHeader, 10) != BitmapFileHeaderSize + Info.size())
        throw EInvalidGraphic("Bitmap image is not valid");
    // Layouts that DecodeDIB rejects are rebuilt into one file in memory for Qt's reader.
    if (auto decoded = DecodeDIB(Info, Bits)) {
        SetImage(std::move(decoded->Image), decoded->Format, std::move(decoded->Palette));
        return;
    }
    // Compressed and other rare layouts: Qt's reader.
    QByteArray file(reinterpret_cast<const char*>(FileHeader.data()), BitmapFileHeaderSize);
    file.append(reinterpret_cast<const char*>(Info.data()), static_cast<qsizetype>(Info.size()));
    file.append(reinterpret_cast<const char*>(Bits.data()), static_cast<qsizetype>(Bits.size()));
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic("Bitmap image is not valid");
    // An indexed result stays palettised, with a palette made from its table; any other result
    // becomes 32-bit ARGB without a palette.
    if (image.format() == QImage::Format_Indexed8) {
        TPaletteHandle palette = CreatePaletteFromColors(image.colorTable());
        SetImage(std::move(image), pf8bit, std::move(palette));
    } else {
        SetImage(image.convertToFormat(QImage::Format_ARGB32), pf32bit, nullptr);
    }
}

void TBitmap::LoadFromStream(TStream& Stream) {
    uint8_t fileHeader[BitmapFileHeaderSize];
    Stream.ReadBuffer(fileHeader, sizeof fileHeader);
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M')
        throw EInvalidGraphic("Bitmap image is not valid");
    const uint32_t declared = FileHeaderField(fileHeader, 2);
    const uint32_t rowsAt = FileHeaderField(fileHeader, 10);
    const int64_t available = Stream.Size() - Stream.Position();
    int64_t size = available;
    // The declared file size is trusted only when it fits into what the stream still holds; a size
    // of 0, one too large, or one no larger than the header makes the load read the rest of the
    // stream.
    if (declared > BitmapFileHeaderSize && declared - BitmapFileHeaderSize <= available)
        size = declared - BitmapFileHeaderSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(0, size)));
    Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The pixel offset must lie within the header plus the bytes read; everything between the
    // header and that offset is the info block.
    if (rowsAt < BitmapFileHeaderSize || rowsAt - BitmapFileHeaderSize > bytes.size())
        throw EInvalidGraphic("Bitmap image is not valid");
    const std::span<const uint8_t> all(bytes);
    const size_t infoSize = rowsAt - BitmapFileHeaderSize;
    LoadFromFileImage(fileHeader, all.first(infoSize), all.subspan(infoSize));
}

void TBitmap::SaveToStream(TStream& Stream) {
    const std::vector<uint8_t> dib = SaveToDIB();
    const size_t infoSize = DIBInfoSize(dib);
    // The file header holds the total size and the offset of the rows after the info block; the
    // four bytes between them are written as 0.
    const auto total = static_cast<uint32_t>(BitmapFileHeaderSize + dib.size());
    const auto rowsAt = static_cast<uint32_t>(BitmapFileHeaderSize + infoSize);
    const uint8_t header[BitmapFileHeaderSize] = {'B',
                                                  'M',
                                                  static_cast<uint8_t>(total),
                                                  static_cast<uint8_t>(total >> 8),
                                                  static_cast<uint8_t>(total >> 16),
                                                  static_cast<uint8_t>(total >> 24),
                                                  0,
                                                  0,
                                                  0,
                                                  0,
                                                  static_cast<uint8_t>(rowsAt),
                                                  static_cast<uint8_t>(rowsAt >> 8),
                                                  static_cast<uint8_t>(rowsAt >> 16),
                                                  static_cast<uint8_t>(rowsAt >> 24)};
    Stream.WriteBuffer(header, sizeof header);
    Stream.WriteBuffer(dib.data(), static_cast<int64_t>(dib.size()));
}

void TBitmap::LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                      TPaletteHandle Palette) {
    // Only cfBitmap data is accepted, and empty data is refused as well.
    if (Format != cfBitmap || Data.empty())
        throw EInvalidGraphic("Unsupported clipboard format");
    const std::span<const uint8_t> all(Data);
    const size_t infoSize = DIBInfoSize(all);
    // An info size of 0 means that the header could not be read, and a size past the data means
    // that the data is cut short.
    if (infoSize == 0 || infoSize > all.size())
        throw EInvalidGraphic("Bitmap image is not valid");
    LoadFromDIB(all.first(infoSize), all.subspan(infoSize));
    // A palette passed with the data is kept only for a true-colour bitmap; a palettised one keeps
    // the palette that came with its DIB.
    if (Palette && !IsPalettised(pixelFormat_))
        palette_ = std::move(Palette);
}

void TBitmap::SaveToClipboardFormat(TClipboardFormat& Format, TClipboardData& Data,
                                    TPaletteHandle& Palette) {
    Format = cfBitmap;
    Data = SaveToDIB();
    // The caller receives a copy of the palette, not the bitmap's own handle.
    Palette = CopyPalette(palette_);
}

void TBitmap::Assign(const TPersistent& Source) {
    // Other kinds of source go to the base class, and assigning a bitmap to itself does nothing.
    const auto* source = dynamic_cast<const TBitmap*>(&Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    // The QImage is shared with the source until one side writes; the canvas is not copied.
    image_ = source->image_;
    width_ = source->width_;
    height_ = source->height_;
    pixelFormat_ = source->pixelFormat_;
    palette_ = source->palette_;
    transparentMode_ = source->transparentMode_;
    transparentColor_ = source->transparentColor_;
    SetTransparent(source->Transparent());
    Changed(this);
}

std::unique_ptr<TGraphic> TBitmap::NewOfSameKind() const {
    return std::make_unique<TBitmap>();
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (Empty())
        return;
    const TRect source{0, 0, width_, height_};
    // An opaque bitmap is stretched with the canvas's copy mode, without blending.
    if (!Transparent()) {
        Canvas.StretchImage(Rect, image_, source, Canvas.CopyMode());
        return;
    }
    // Pixels of the transparent colour let the destination show through.
    QImage keyed = image_.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColorToQRgb(TransparentColor()) & 0xFFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            row[x] = (row[x] & 0xFFFFFF) == key ? 0 : (row[x] | 0xFF000000u);
    }
    Canvas.BlendImage(Rect, keyed, source);
}

std::unique_ptr<TBitmap> CreateMonoBitmap(int Width, int Height, const uint8_t* WordAlignedBits) {
    auto bitmap = std::make_unique<TBitmap>(Width, Height, pf1bit);
    if (bitmap->Empty())
        return bitmap;
    // Source rows are padded to 16 bits, while QImage rows are padded to 32 bits, so each row
    // fits: width 10 copies (10 + 15) / 16 * 2 = 2 bytes into a 4-byte row. The caller must supply
    // stride times Height bytes.
    const int stride = (Width + 15) / 16 * 2;
    // Writing to this copy detaches it from the bitmap's image, and SetImage then installs the
    // result.
    QImage image = bitmap->Image();
    for (int y = 0; y < Height; ++y)
        std::memcpy(image.scanLine(y), WordAlignedBits + static_cast<int64_t>(y) * stride,
                    static_cast<size_t>(stride));
    bitmap->SetImage(std::move(image), pf1bit, nullptr);
    return bitmap;
}

std::vector<uint8_t> GetMonoBitmapBits(const TBitmap& Bitmap) {
    // Anything but a non-empty 1-bit bitmap gives an empty vector.
    if (Bitmap.PixelFormat() != pf1bit || Bitmap.Empty())
        return {};
    // Rows are cut back to 16-bit padding, the inverse of CreateMonoBitmap: width 20 gives 4 bytes
    // a row.
    const int stride = (Bitmap.Width() + 15) / 16 * 2;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * Bitmap.Height());
    for (int y = 0; y < Bitmap.Height(); ++y)
        std::memcpy(bits.data() + static_cast<size_t>(y) * stride, Bitmap.ScanLine(y),
                    static_cast<size_t>(stride));
    return bits;
}
