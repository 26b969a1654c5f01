// TPluginImage: a still picture of any format Qt's image plugins read (PNG, WebP, TIFF, TGA, SVG,
// the Netpbm formats, XPM, XBM, ICNS, WBMP), decoded whole when it is loaded and drawn with its
// transparency. One class serves them all; each picture keeps the name of its format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/pictures/raw_bytes_graphic.h"

// The most pixels a picture may declare (2^27), as for JPEG. A larger one fails with "Image
// exceeds the pixel limit" before its pixels are allocated; a program may lower it.
inline int64_t PluginImagePixelLimit = int64_t{1} << 27;
// The most pixels a drawing (SVG) is rendered to: one that declares more is rendered at the
// largest size within this that keeps its proportions, and that is its size. A drawing has no
// pixels of its own, and a few bytes may declare a million pixels square.
inline int64_t PluginImageRenderPixelLimit = int64_t{1} << 24;
// The size a drawing that declares none is rendered at.
inline constexpr int PluginImageDefaultDrawingSize = 512;

class TPluginImage : public TRawBytesGraphic {
public:
    // Format: the lower-case name Qt's reader knows the format by ("png", "svg", ...).
    explicit TPluginImage(std::string Format);
    ~TPluginImage() override;

    // Draws the picture scaled into Rect; transparent pixels leave the canvas as it is.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    void SetWidth(int Value) override { (void)Value; }
    void SetHeight(int Value) override { (void)Value; }
    bool Empty() const override { return image_.isNull(); }
    bool Transparent() const override { return image_.hasAlphaChannel(); }

    const std::string& Format() const { return format_; }
    // Bits per pixel as the file stores them, where the reader tells; none for a drawing.
    std::optional<int> Depth() const { return depth_; }
    const QImage& Image() const { return image_; }

    // True when Qt's reader for Format is installed.
    static bool FormatAvailable(const std::string& Format);

    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TPluginImage"; }

protected:
    // Raises EInvalidGraphic "Image is not valid" for anything the reader cannot decode whole, and
    // "Image exceeds the pixel limit" beyond PluginImagePixelLimit.
    void DecodeFile(const std::vector<uint8_t>& Bytes) override;
    bool CopyDecodedFrom(const TRawBytesGraphic& Source) override;

private:
    std::string format_;
    QImage image_;
    std::optional<int> depth_;
};
