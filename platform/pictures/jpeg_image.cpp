#include "platform/pictures/jpeg_image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace {

// libjpeg reports errors by calling error_exit, which must not return. It jumps back to the
// setjmp of the step that called libjpeg. Those steps (the functions below marked "jump target")
// hold nothing with a destructor, so the jump skips no C++ clean-up; the C++ side turns their
// false result into an exception.
struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr Info) {
    auto* error = reinterpret_cast<TJpegError*>(Info->err);
    (*Info->err->format_message)(Info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings are corrupt-data notes libjpeg decodes past; only the end of the data before the
// picture is whole fails the load, since libjpeg would fill the rest with grey.
void EmitMessage(j_common_ptr Info, int Level) {
    if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF)
        ErrorExit(Info);
}

struct TDecoder {
    jpeg_decompress_struct info;
    TJpegError error;

    TDecoder() {
        std::memset(&info, 0, sizeof info);
        std::memset(&error, 0, sizeof error);
        info.err = jpeg_std_error(&error.manager);
        error.manager.error_exit = ErrorExit;
        error.manager.emit_message = EmitMessage;
    }
    ~TDecoder() { jpeg_destroy_decompress(&info); }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;
};

// Jump target.
bool ReadHeader(TDecoder& D, const uint8_t* Data, size_t Size) {
    if (setjmp(D.error.jump))
        return false;
    jpeg_create_decompress(&D.info);
    // Beyond it libjpeg fails (it has no backing store) instead of asking the system for more.
    D.info.mem->max_memory_to_use = JPEGWorkingMemoryLimit;
    jpeg_mem_src(&D.info, Data, static_cast<unsigned long>(Size));
    jpeg_read_header(&D.info, TRUE);
    return true;
}

// Jump target.
bool StartDecompress(TDecoder& D) {
    if (setjmp(D.error.jump))
        return false;
    jpeg_start_decompress(&D.info);
    return true;
}

// Jump target. Reads every row into First + y * Stride. With a CMYK row buffer the rows arrive
// as CMYK there and are converted to blue, green, red.
bool ReadRows(TDecoder& D, uint8_t* First, ptrdiff_t Stride, uint8_t* CmykRow) {
    if (setjmp(D.error.jump))
        return false;
    const bool inverted = D.info.saw_Adobe_marker;
    while (D.info.output_scanline < D.info.output_height) {
        uint8_t* target = First + static_cast<ptrdiff_t>(D.info.output_scanline) * Stride;
        JSAMPROW row = CmykRow ? CmykRow : target;
        if (jpeg_read_scanlines(&D.info, &row, 1) != 1)
            return false;
        if (!CmykRow)
            continue;
        for (JDIMENSION x = 0; x < D.info.output_width; ++x) {
            // Adobe writes CMYK inverted (255 means no ink).
            unsigned c = CmykRow[x * 4], m = CmykRow[x * 4 + 1], y = CmykRow[x * 4 + 2],
                     k = CmykRow[x * 4 + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            target[x * 3] = static_cast<uint8_t>(y * k / 255);
            target[x * 3 + 1] = static_cast<uint8_t>(m * k / 255);
            target[x * 3 + 2] = static_cast<uint8_t>(c * k / 255);
        }
    }
    return true;
}

[[noreturn]] void Fail(const TDecoder& D) {
    const int code = D.error.manager.msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        throw EInvalidGraphic("JPEG image exceeds the memory limit");
    throw EInvalidGraphic(std::string("JPEG image is not valid (") + D.error.message + ")");
}

// The smallest of libjpeg's fast scales (1, 1/2, 1/4, 1/8) denominators that brings the picture
// within JPEGDecodedPixelLimit; 8 at most.
unsigned ScaleDenominator(int64_t Width, int64_t Height) {
    unsigned denominator = 1;
    while (denominator < 8) {
        const int64_t width = (Width + denominator - 1) / denominator;
        const int64_t height = (Height + denominator - 1) / denominator;
        if (width * height <= JPEGDecodedPixelLimit)
            break;
        denominator *= 2;
    }
    return denominator;
}

// The decoded pixels; made on any thread.
struct TDecodedPixels {
    QImage image;
    int width = 0; // of the picture, not of the image when it was decoded at a smaller scale
    int height = 0;
    bool grayscale = false;
};

TDecodedPixels DecodePixels(const std::vector<uint8_t>& Data) {
    if (Data.empty())
        throw EInvalidGraphic("JPEG image is not valid (empty file)");
    TDecoder decoder;
    if (!ReadHeader(decoder, Data.data(), Data.size()))
        Fail(decoder);
    jpeg_decompress_struct& info = decoder.info;
    if (static_cast<int64_t>(info.image_width) * info.image_height > JPEGPixelLimit)
        throw EInvalidGraphic("JPEG image exceeds the pixel limit");

    TDecodedPixels result;
    result.width = static_cast<int>(info.image_width);
    result.height = static_cast<int>(info.image_height);
    info.scale_num = 1;
    info.scale_denom = ScaleDenominator(info.image_width, info.image_height);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    result.grayscale = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = result.grayscale ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (!StartDecompress(decoder))
        Fail(decoder);

    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    QImage image(width, height, result.grayscale ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (image.isNull())
        throw EOutOfResources("Out of system resources");
    if (result.grayscale) {
        QList<QRgb> greys(256);
        for (int i = 0; i < 256; ++i)
            greys[i] = qRgb(i, i, i);
        image.setColorTable(greys);
    }
    std::vector<uint8_t> cmykRow(cmyk ? static_cast<size_t>(width) * 4 : 0);
    if (!ReadRows(decoder, image.bits(), image.bytesPerLine(), cmyk ? cmykRow.data() : nullptr))
        Fail(decoder);
    // The rest of the file (up to its end marker) adds nothing to the picture.
    jpeg_abort_decompress(&info);

    result.image = std::move(image);
    return result;
}

struct TDecoded {
    std::unique_ptr<TBitmap> bitmap;
    int width = 0;
    int height = 0;
    bool grayscale = false;
};

TDecoded Decode(const std::vector<uint8_t>& Data) {
    TDecodedPixels pixels = DecodePixels(Data);
    TPaletteHandle palette;
    if (pixels.grayscale)
        palette = CreatePaletteFromColors(pixels.image.colorTable());
    TDecoded result;
    result.grayscale = pixels.grayscale;
    result.width = pixels.width;
    result.height = pixels.height;
    result.bitmap = std::make_unique<TBitmap>();
    result.bitmap->SetImage(std::move(pixels.image), result.grayscale ? pf8bit : pf24bit,
                            std::move(palette));
    return result;
}

} // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const {
    return bitmap_ ? width_ : 0;
}

int TJPEGImage::Height() const {
    return bitmap_ ? height_ : 0;
}

TPixelFormat TJPEGImage::PixelFormat() const {
    return bitmap_ ? bitmap_->PixelFormat() : pfDevice;
}

void TJPEGImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (bitmap_)
        bitmap_->Draw(Canvas, Rect);
}

void TJPEGImage::DecodeFile(const std::vector<uint8_t>& Bytes) {
    TDecoded decoded = Decode(Bytes);
    bitmap_ = std::move(decoded.bitmap);
    width_ = decoded.width;
    height_ = decoded.height;
    grayscale_ = decoded.grayscale;
}

bool TJPEGImage::CopyDecodedFrom(const TRawBytesGraphic& Source) {
    const auto* source = dynamic_cast<const TJPEGImage*>(&Source);
    if (!source)
        return false;
    bitmap_.reset();
    if (source->bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->Assign(*source->bitmap_);
    }
    width_ = source->width_;
    height_ = source->height_;
    grayscale_ = source->grayscale_;
    return true;
}

std::unique_ptr<TGraphic> TJPEGImage::NewOfSameKind() const {
    return std::make_unique<TJPEGImage>();
}
