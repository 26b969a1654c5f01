// pelo-gif frames against the suite's reference frames: every frame the painter leaves on the
// background must equal the reference frame laid on the same background, pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path Suite = PELO_CORPUS_DIR "/gif-test-suite/gifs";

// The animations of the suite: every GIF with reference frames; a single empty name when there
// is no suite, so that the test reports itself as skipped instead of vanishing.
std::vector<std::string> Animations() {
    std::vector<std::string> names;
    if (!std::filesystem::exists(Suite / "frames"))
        return {""};
    for (const auto& entry : std::filesystem::directory_iterator(Suite)) {
        const std::string name = entry.path().stem().string();
        if (entry.path().extension() == ".gif" &&
            std::filesystem::exists(Suite / "frames" / (name + "-0.png")))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Reference with its alpha composited over Background.
QImage OnBackground(const QImage& Reference, QRgb Background) {
    const QImage source = Reference.convertToFormat(QImage::Format_ARGB32);
    QImage result(source.size(), QImage::Format_RGB32);
    const auto mix = [](int Over, int Under, int Alpha) {
        return (Over * Alpha + Under * (255 - Alpha) + 127) / 255;
    };
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            const int a = qAlpha(p);
            result.setPixel(x, y,
                            qRgb(mix(qRed(p), qRed(Background), a),
                                 mix(qGreen(p), qGreen(Background), a),
                                 mix(qBlue(p), qBlue(Background), a)));
        }
    return result;
}

// The first pixel where the two differ, as text; empty when they are equal.
std::string FirstDifference(const QImage& Actual, const QImage& Expected) {
    if (Actual.size() != Expected.size())
        return "size " + std::to_string(Actual.width()) + "x" + std::to_string(Actual.height());
    for (int y = 0; y < Actual.height(); ++y)
        for (int x = 0; x < Actual.width(); ++x)
            if ((Actual.pixel(x, y) & 0xFFFFFF) != (Expected.pixel(x, y) & 0xFFFFFF))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       QString::number(Actual.pixel(x, y) & 0xFFFFFF, 16).toStdString() +
                       " instead of " +
                       QString::number(Expected.pixel(x, y) & 0xFFFFFF, 16).toStdString();
    return {};
}

class FramesCommandSuite : public testing::TestWithParam<std::string> {};

TEST_P(FramesCommandSuite, FramesEqualTheReferenceOnTheBackground) {
    const std::string name = GetParam();
    if (name.empty())
        GTEST_SKIP() << "no reference frames at " << Suite << "; put the shared corpus there";
    // White shows the default; a colour of no frame shows that restored areas take the
    // background, not a colour of the picture.
    for (const QString& background : {QString(), QString("3366cc")}) {
        SCOPED_TRACE(background.isEmpty() ? "default background" : background.toStdString());
        QTemporaryDir out;
        QStringList arguments{"frames"};
        if (!background.isEmpty())
            arguments << "--background" << background;
        arguments << QString::fromStdString((Suite / (name + ".gif")).string()) << out.path();
        QProcess tool;
        tool.start(PELO_GIF_TOOL, arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QJsonArray shown = QJsonDocument::fromJson(tool.readAllStandardOutput()).array();

        const QRgb under = background.isEmpty() ? qRgb(255, 255, 255)
                                                : (0xFF000000u | background.toUInt(nullptr, 16));
        int count = 0;
        while (std::filesystem::exists(Suite / "frames" /
                                       (name + "-" + std::to_string(count) + ".png")))
            ++count;
        ASSERT_EQ(shown.size(), count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(shown[i].toObject()["index"].toInt(), i);
            const QImage reference(QString::fromStdString(
                (Suite / "frames" / (name + "-" + std::to_string(i) + ".png")).string()));
            const QImage actual(out.filePath(QString("frame-%1.png").arg(i, 4, 10, QChar('0'))));
            ASSERT_FALSE(reference.isNull());
            ASSERT_FALSE(actual.isNull());
            EXPECT_EQ(FirstDifference(actual, OnBackground(reference, under)), "");
        }

        // render --composite draws the last frame as the pass showed it.
        if (count > 0) {
            const QString last =
                out.filePath(QString("frame-%1.png").arg(count - 1, 4, 10, QChar('0')));
            QStringList render{"render", "--composite", "--frame",
                               QString::number(shown[count - 1].toObject()["index"].toInt())};
            if (!background.isEmpty())
                render << "--background" << background;
            render << arguments[arguments.size() - 2] << out.filePath("composite.png");
            tool.start(PELO_GIF_TOOL, render);
            ASSERT_TRUE(tool.waitForFinished(30000));
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
            EXPECT_EQ(FirstDifference(QImage(out.filePath("composite.png")), QImage(last)), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, FramesCommandSuite, testing::ValuesIn(Animations()),
                         [](const testing::TestParamInfo<std::string>& Info) {
                             return Info.param.empty() ? std::string("NoCorpus") : Info.param;
                         });

} // namespace
