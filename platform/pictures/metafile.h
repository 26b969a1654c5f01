// TMetafile: an enhanced metafile or a metafile. The file is converted to SVG by the metafile
// helper in a bounded child process and drawn with Qt's SVG renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/graphic.h"

class QSvgRenderer;

// The largest picture a metafile may declare, in pixels (2^26, 8192 x 8192); a larger one fails
// with "Metafile exceeds the pixel limit".
inline constexpr int64_t MetafilePixelLimit = int64_t{1} << 26;

class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    // Draws the picture scaled into Rect; what the metafile leaves unpainted stays as it was.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // The size the picture is drawn at by Canvas.Draw; the drawing scales to it.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool Empty() const override { return !renderer_; }
    bool Transparent() const override { return true; }

    // An enhanced metafile (emf) or a metafile (wmf). Loading sets it from the file's contents;
    // a new picture takes the kind its file extension names.
    bool Enhanced() const { return enhanced_; }
    void SetEnhanced(bool Value) { enhanced_ = Value; }
    // The texts of an enhanced metafile's header description; empty for a metafile.
    const std::string& CreatedBy() const { return createdBy_; }
    const std::string& Description() const { return description_; }

    // Reads the rest of the stream as one metafile of either kind. Raises EInvalidGraphic
    // "Metafile is not valid" for a file that is neither kind or that cannot be converted.
    void LoadFromStream(TStream& Stream) override;
    // Writes the file's bytes as they were read.
    void SaveToStream(TStream& Stream) override;

    void Assign(const TPersistent& Source) override;
    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TMetafile"; }

private:
    std::vector<uint8_t> data_;
    std::shared_ptr<QSvgRenderer> renderer_;
    bool enhanced_ = true;
    int width_ = 0;
    int height_ = 0;
    std::string createdBy_;
    std::string description_;
    // The picture drawn at the size last asked for.
    QImage cache_;
};
