// The still formats of Qt's image plugins and the choice of a file's kind by its first bytes, as
// the shown picture reports them: kind, size and depth, or the failure of an unknown file.
#include <gtest/gtest.h>

#include <optional>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/picture.h"
#include "tests/gui/pixel_frames_gif.h"
#include "viewer/picture_document.h"
#include "viewer/picture_kinds.h"
#include "viewer/viewer_draw_flags.h"

namespace {

QByteArray Encode(const QImage& Image, const char* Format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&buffer, Format)) << Format;
    return bytes;
}

QImage Picture(QImage::Format Pixels = QImage::Format_RGB32) {
    QImage image(40, 30, Pixels);
    image.fill(QColor(0, 128, 128, 200));
    return image;
}

// An uncompressed 24-bit Targa picture, bottom-up: Qt's Targa plugin reads but never writes.
QByteArray Targa(int Width, int Height) {
    QByteArray bytes(18, '\0');
    bytes[2] = 2; // true colour, uncompressed
    bytes[12] = static_cast<char>(Width & 0xFF);
    bytes[13] = static_cast<char>(Width >> 8);
    bytes[14] = static_cast<char>(Height & 0xFF);
    bytes[15] = static_cast<char>(Height >> 8);
    bytes[16] = 24;
    for (int i = 0; i < Width * Height; ++i)
        bytes.append("\x80\x80\x00", 3);
    // Qt reads Targa 2.0 only, known by its footer: no extension area, no developer area.
    bytes.append(QByteArray(8, '\0'));
    bytes.append("TRUEVISION-XFILE.", 18);
    return bytes;
}

QByteArray Drawing(const char* Width, const char* Height) {
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"100%\" height=\"100%\" fill=\"teal\"/></svg>")
        .arg(QLatin1String(Width), QLatin1String(Height))
        .toUtf8();
}

// A PNG whose header declares Width x Height and whose data ends there.
QByteArray PngHeaderOnly(int Width, int Height) {
    QByteArray bytes = Encode(Picture(), "PNG").left(33);
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>((Width >> (24 - 8 * i)) & 0xFF);
        bytes[20 + i] = static_cast<char>((Height >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

class PictureFormatsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        document_.SetKindNames(
            [](TPictureKind Kind) { return QStringLiteral("kind %1").arg(Kind); });
    }

    QString Write(const QString& Name, const QByteArray& Bytes) {
        const QString path = dir_.filePath(Name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return path;
    }

    void Open(const QString& Path) {
        QSignalSpy ended(&document_, &TPictureDocument::LoadEnded);
        document_.Open(Path);
        ASSERT_TRUE(ended.wait(10000)) << Path.toStdString();
    }

    // The information text's first two lines: kind and size, and the depth or the file size.
    QStringList InformationHead() const {
        return document_.InformationText().split(QStringLiteral("\r\n")).mid(0, 2);
    }

    QTemporaryDir dir_;
    TPictureDocument document_{ViewerDrawFlags()};
};

TEST_F(PictureFormatsTest, EachStillFormatOpensWithItsKindSizeAndDepth) {
    const struct {
        QString Name;
        QByteArray Bytes;
        TPictureKind Kind;
        int Width, Height;
        std::optional<int> Depth;
    } cases[] = {
        {"rgb.png", Encode(Picture(), "PNG"), pkPng, 40, 30, 24},
        {"alpha.png", Encode(Picture(QImage::Format_ARGB32), "PNG"), pkPng, 40, 30, 32},
        {"gray.png", Encode(Picture(QImage::Format_Grayscale8), "PNG"), pkPng, 40, 30, 8},
        {"still.webp", Encode(Picture(), "WEBP"), pkWebp, 40, 30, 24},
        {"still.tif", Encode(Picture(), "TIFF"), pkTiff, 40, 30, 24},
        {"still.tiff", Encode(Picture(QImage::Format_ARGB32), "TIFF"), pkTiff, 40, 30, 32},
        {"still.tga", Targa(40, 30), pkTga, 40, 30, 24},
        {"still.ppm", Encode(Picture(), "PPM"), pkNetpbm, 40, 30, 24},
        {"still.pgm", Encode(Picture(QImage::Format_Grayscale8), "PGM"), pkNetpbm, 40, 30, 8},
        // XPM: the depth is whatever the reader makes of the colours; not pinned.
        {"still.xpm", Encode(Picture(), "XPM"), pkXpm, 40, 30, std::nullopt},
        {"still.wbmp", Encode(Picture(QImage::Format_Mono), "WBMP"), pkWbmp, 40, 30, 1},
        {"still.icns", Encode(Picture(QImage::Format_ARGB32).scaled(32, 32), "ICNS"), pkIcns, 32,
         32, 32},
        // A drawing at its declared size, without a depth; one declaring more than the render
        // limit at the largest size within it, in proportion.
        {"drawing.svg", Drawing("64", "48"), pkSvg, 64, 48, std::nullopt},
        {"huge.svg", Drawing("100000", "50000"), pkSvg, 5792, 2896, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Open(Write(c.Name, c.Bytes));
        ASSERT_EQ(document_.Kind(), c.Kind) << document_.FailureMessage().toStdString();
        const QStringList head = InformationHead();
        EXPECT_EQ(head.value(0),
                  QStringLiteral("kind %1 (%2 x %3) px").arg(c.Kind).arg(c.Width).arg(c.Height));
        // A drawing has no depth: its second line is the file size.
        if (c.Depth) {
            EXPECT_EQ(head.value(1), QStringLiteral("%1 bits").arg(*c.Depth));
        }
        if (c.Kind == pkSvg) {
            EXPECT_TRUE(head.value(1).endsWith(QStringLiteral("Bytes")))
                << head.value(1).toStdString();
        }
        EXPECT_NE(document_.Graphic(), nullptr);
        EXPECT_FALSE(document_.Graphic()->Empty());
    }
}

TEST_F(PictureFormatsTest, FirstBytesChooseTheKindOverTheExtension) {
    const QByteArray jpeg = Encode(Picture(), "JPG");
    const QByteArray png = Encode(Picture(), "PNG");
    const QByteArray gif = MakeGif(2, 1, {{0, 0, 1}});
    const struct {
        QString Name;
        QByteArray Bytes;
        TPictureKind Kind; // pkEmpty: "Unknown image format"
    } cases[] = {
        {"photo.gif", jpeg, pkJpeg},
        {"shot.gif", png, pkPng},
        {"shot.jpg", png, pkPng},
        {"animation.png", gif, pkGif},
        {"download", png, pkPng},
        {"photo.jpeg", jpeg, pkJpeg},
        {"garbage.png", QByteArray(300, 'x'), pkEmpty},
        {"garbage.webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), pkEmpty},
        {"cut.png", png.left(60), pkEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        Open(Write(c.Name, c.Bytes));
        EXPECT_EQ(document_.Kind(), c.Kind);
        if (c.Kind == pkEmpty) {
            EXPECT_EQ(document_.Failure(), TLoadFailure::InvalidFormat);
            continue;
        }
        EXPECT_TRUE(InformationHead().value(0).startsWith(QStringLiteral("kind %1 (").arg(c.Kind)))
            << InformationHead().value(0).toStdString();
    }
}

TEST_F(PictureFormatsTest, PixelLimitRefusesBeforeDecoding) {
    Open(Write(QStringLiteral("wide.png"), PngHeaderOnly(20000, 20000)));
    EXPECT_EQ(document_.Failure(), TLoadFailure::InvalidFormat);
    EXPECT_EQ(document_.Kind(), pkEmpty);
}

TEST(PictureKindExtensionsTest, EveryKindListsItsRegisteredExtensions) {
    const struct {
        TPictureKind Kind;
        std::vector<std::string> Extensions;
    } cases[] = {
        {pkEmpty, {}},
        {pkUnknown, {}},
        {pkAnimatedGif, {"gif"}},
        {pkJpeg, {"jpg", "jpeg"}},
        {pkTiff, {"tif", "tiff"}},
        {pkSvg, {"svg", "svgz"}},
        {pkNetpbm, {"pbm", "pgm", "ppm", "pnm"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KindFileExtensions(c.Kind), c.Extensions) << c.Kind;
    const std::vector<std::string> registered = TPicture::FileExtensions();
    for (int kind = 0; kind < PictureKindCount; ++kind)
        for (const std::string& extension : KindFileExtensions(static_cast<TPictureKind>(kind)))
            EXPECT_NE(std::find(registered.begin(), registered.end(), extension), registered.end())
                << extension;
}

} // namespace
