// TIcon: an icon file's picture, read with Qt's icon reader and drawn with its transparency.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/pictures/raw_bytes_graphic.h"

class TIcon : public TRawBytesGraphic {
public:
    TIcon();
    ~TIcon() override;

    // Draws the icon scaled into Rect; its transparent pixels leave the canvas as it is.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    // An icon's size is its first image's: these do nothing.
    void SetWidth(int Value) override { (void)Value; }
    void SetHeight(int Value) override { (void)Value; }
    bool Empty() const override { return image_.isNull(); }
    bool Transparent() const override { return true; }

    // The first image of the icon file, with alpha.
    const QImage& Image() const { return image_; }

    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TIcon"; }

protected:
    // Decodes one icon file; the first image is the picture. Raises EInvalidGraphic "Icon image is
    // not valid" for anything Qt's icon reader cannot read.
    void DecodeFile(const std::vector<uint8_t>& Bytes) override;
    bool CopyDecodedFrom(const TRawBytesGraphic& Source) override;

private:
    QImage image_;
};
