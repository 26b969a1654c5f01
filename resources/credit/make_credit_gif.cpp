// Writes the credit window's animation, credit.gif, with Pelo's own GIF writer: 189 x 43 pixels,
// ten frames (the first shown 1.2 s, the others 0.15 s each), no loop extension, so that it plays
// one pass and rests on its last frame.
//
// The picture is drawn with a handful of solid colours and no antialiasing, so every pixel maps
// exactly onto the global table. Run once after changing it, and keep the result beside it:
//   g++ -std=c++20 -fPIC -I. resources/credit/make_credit_gif.cpp -o /tmp/make_credit_gif \
//       BUILD/gif/libpelo_gif.a BUILD/platform/libpelo_platform.a $(pkg-config --cflags --libs
//       Qt6Gui)
//   QT_QPA_PLATFORM=offscreen /tmp/make_credit_gif resources/credit/credit.gif
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <vector>

#include "gif/gif_image.h"
#include "gif/graphic_control_extension.h"
#include "gif/sub_image.h"
#include "platform/color.h"
#include "platform/stream.h"

namespace {

constexpr int Width = 189;
constexpr int Height = 43;
constexpr int FrameCount = 10;

// The global table: background, shade, text, highlight, accent.
const QRgb Colors[] = {qRgb(0x1E, 0x2A, 0x44), qRgb(0x2E, 0x40, 0x66), qRgb(0xE8, 0xEC, 0xF4),
                       qRgb(0xFF, 0xD0, 0x40), qRgb(0x8C, 0xA8, 0xD8)};

// Frame Index: the name, a light band sweeping over it in frames 1 to 8, and the maker's line
// appearing in the last frame.
QImage DrawFrame(int Index) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Colors[0]);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    for (int y = 0; y < Height; y += 4)
        painter.fillRect(0, y, Width, 2, QColor(Colors[1]));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(26);
    title.setBold(true);
    title.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(title);
    painter.setPen(QColor(Colors[2]));
    painter.drawText(QRect(8, 2, 100, 32), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Pelo"));

    if (Index >= 1 && Index <= 8) {
        // Only the letters inside the band change colour.
        const int left = 2 + (Index - 1) * 9;
        painter.setClipRect(left, 0, 14, Height);
        painter.setPen(QColor(Colors[3]));
        painter.drawText(QRect(8, 2, 100, 32), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Pelo"));
        painter.setClipping(false);
    }

    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(11);
    small.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(small);
    painter.setPen(QColor(Colors[4]));
    painter.drawText(QRect(92, 6, 94, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("picture viewer"));
    if (Index == FrameCount - 1) {
        painter.setPen(QColor(Colors[3]));
        painter.drawText(QRect(92, 24, 94, 14), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("by Varnholt"));
    }
    return image;
}

uint8_t IndexOf(QRgb Pixel) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(std::size(Colors)); ++i) {
        const int dr = qRed(Pixel) - qRed(Colors[i]);
        const int dg = qGreen(Pixel) - qGreen(Colors[i]);
        const int db = qBlue(Pixel) - qBlue(Colors[i]);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_credit_gif OUTPUT.gif\n");
        return 2;
    }
    TGIFImage gif;
    gif.FileHeader().ScreenRecord().Width = Width;
    gif.FileHeader().ScreenRecord().Height = Height;
    for (const QRgb color : Colors)
        gif.FileHeader().GlobalTable().AddColor(RGBToColor(static_cast<uint8_t>(qRed(color)),
                                                           static_cast<uint8_t>(qGreen(color)),
                                                           static_cast<uint8_t>(qBlue(color))));

    for (int f = 0; f < FrameCount; ++f) {
        const QImage picture = DrawFrame(f);
        auto owned = std::make_unique<TGIFSubImage>(&gif);
        TGIFSubImage& frame = *owned;
        gif.FrameList().AppendItem(std::move(owned));
        frame.SetFrameBounds(0, 0, Width, Height);
        uint8_t* pixels = frame.PixelData();
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                pixels[y * Width + x] = IndexOf(picture.pixel(x, y));
        auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
        control->SetFrameDelay(f == 0 ? 120 : 15);
        control->SetDisposalMode(1);
        frame.FrameExtensions().AppendItem(std::move(control));
    }

    TMemoryStream stream;
    gif.SaveToStream(stream);
    const std::vector<uint8_t> bytes = stream.TakeBytes();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::fprintf(stderr, "make_credit_gif: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fclose(out);
    return 0;
}
