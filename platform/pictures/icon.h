// TIcon: an icon file's picture, read with Qt's icon reader and drawn with its transparency.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/graphic.h"

class TIcon : public TGraphic {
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

    // Reads the rest of the stream as one icon file; the first image is the picture. Raises
    // EInvalidGraphic "Icon image is not valid" for anything Qt's icon reader cannot read.
    void LoadFromStream(TStream& Stream) override;
    // Writes the file's bytes as they were read.
    void SaveToStream(TStream& Stream) override;

    void Assign(const TPersistent& Source) override;
    std::unique_ptr<TGraphic> NewOfSameKind() const override;
    std::string ClassName() const override { return "TIcon"; }

private:
    std::vector<uint8_t> data_;
    QImage image_;
};
