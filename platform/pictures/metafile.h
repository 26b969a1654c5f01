// TMetafile: an enhanced metafile or a metafile. The metafile helper draws the file at its size in
// a confined child process and sends back the pixels; drawing at another size scales them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/graphic.h"
#include "platform/pictures/metafile_pixels.h"

class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    // Draws the picture scaled into Rect; what the metafile leaves unpainted stays as it was.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    // The size the picture is drawn at by Canvas.Draw; the pixels are scaled to it.
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    bool Empty() const override { return image_.isNull(); }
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
    // The picture as the helper drew it, at the size the file gives; copies share the pixels.
    QImage image_;
    bool enhanced_ = true;
    int width_ = 0;
    int height_ = 0;
    std::string createdBy_;
    std::string description_;
    // The picture scaled to the size last drawn at, when that is not its own.
    QImage cache_;
};
