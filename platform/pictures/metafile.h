// TMetafile: an enhanced metafile or a metafile. The metafile helper draws the file at its size in
// a confined child process and sends back the pixels; drawing at another size scales them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/pictures/metafile_pixels.h"
#include "platform/pictures/raw_bytes_graphic.h"

class TMetafile : public TRawBytesGraphic {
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

    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TMetafile"; }

protected:
    // An empty file, or one beyond MetafileInputLimit, is not read at all.
    void CheckFileSize(int64_t Size) const override;
    // Decodes one metafile of either kind. Raises EInvalidGraphic "Metafile is not valid" for a
    // file that is neither kind or that cannot be converted.
    void DecodeFile(const std::vector<uint8_t>& Bytes) override;
    bool CopyDecodedFrom(const TRawBytesGraphic& Source) override;

private:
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
