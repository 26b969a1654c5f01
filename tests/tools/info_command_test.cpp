// pelo-gif info, run as a program: its JSON for a corpus file checked against what giflib reads
// from the same file, its failure report for a truncated file and its exit code for a missing one.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/gif_builder.h"
#include "tests/support/giflib_view.h"
#include "tests/tools/pelo_gif_run.h"

namespace {

// A corpus file with a loop count, transparency, local tables and several disposal methods.
const char* const KnownFile = PELO_CORPUS_DIR "/gif-test-suite/gifs/animated_transparent_loop.gif";

// Checks use EXPECT, so a bad parse records a failure and returns an empty object. Later key
// comparisons then fail instead of the test stopping here.
QJsonObject ParseObject(const QByteArray& Json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// The keys are sorted so that two objects' key sets compare as plain lists.
QStringList Keys(const QJsonObject& Object) {
    QStringList keys = Object.keys();
    keys.sort();
    return keys;
}

// Fields that a frame or file lacks become JSON null. For example, a frame without a graphic
// control block gets null for delay and disposal.
QJsonValue OrNull(bool Present, int Value) {
    return Present ? QJsonValue(Value) : QJsonValue();
}

// Maps a giflib extension label to the kind name info prints. An application extension is a loop
// only when its first sub-block carries the loop identity. Any other label is named by its decimal
// number.
QString ExtensionKind(const GiflibExtension& Extension) {
    switch (Extension.Label) {
    case GRAPHICS_EXT_FUNC_CODE:
        return "graphicControl";
    case COMMENT_EXT_FUNC_CODE:
        return "comment";
    case PLAINTEXT_EXT_FUNC_CODE:
        return "plainText";
    case APPLICATION_EXT_FUNC_CODE:
        return giflib_view::IsLoopIdentity(Extension.SubBlocks.front()) ? "loop"
                                                                        : "unknownApplication";
    }
    return "unknown label " + QString::number(Extension.Label);
}

// The text of each comment sub-block up to its first zero byte: UTF-8 when it is, else Latin-1.
QJsonArray CommentLines(const GiflibExtension& Extension) {
    QJsonArray lines;
    for (const std::vector<uint8_t>& block : Extension.SubBlocks) {
        // The text stops at the first zero byte, or takes the whole block when there is none.
        const auto end = std::find(block.begin(), block.end(), 0);
        const QByteArray bytes(reinterpret_cast<const char*>(block.data()),
                               static_cast<qsizetype>(end - block.begin()));
        const QString utf8 = QString::fromUtf8(bytes);
        // fromUtf8 replaces invalid sequences, so encoding back gives the original bytes only when
        // they were valid UTF-8. Otherwise each byte is read as its Latin-1 character.
        lines.append(utf8.toUtf8() == bytes ? utf8 : QString::fromLatin1(bytes));
    }
    return lines;
}

// What pelo-gif info --pixels must print for a file giflib reads, derived from giflib's view.
// The file has no extension-only frames, so every frame has one of giflib's images.
QJsonObject ExpectedInfo(const GiflibImage& Gif) {
    QJsonObject info;
    info["width"] = Gif.Width;
    info["height"] = Gif.Height;
    // The table holds three bytes per colour; for example, 48 bytes are 16 colours.
    info["globalColors"] = static_cast<int>(Gif.GlobalColors.size() / 3);
    info["globalBits"] = Gif.GlobalBits;
    info["backgroundIndex"] = Gif.BackgroundIndex;
    info["aspectRatio"] = Gif.AspectByte;
    // giflib's negative loop count means the file has no loop extension, which info shows as null.
    info["loopCount"] = OrNull(Gif.LoopCount >= 0, Gif.LoopCount);
    // The expected warning list is empty.
    info["warnings"] = QJsonArray();

    bool anyExtension = false;
    QJsonArray comments;
    QJsonArray frames;
    for (const GiflibFrame& source : Gif.Frames) {
        QJsonObject frame;
        frame["left"] = source.Left;
        frame["top"] = source.Top;
        frame["width"] = source.Width;
        frame["height"] = source.Height;
        frame["interlaced"] = source.Interlaced;
        frame["localColors"] = static_cast<int>(source.LocalColors.size() / 3);
        frame["empty"] = source.Pixels.empty();
        QJsonArray kinds;
        for (const GiflibExtension& extension : source.Extensions) {
            kinds.append(ExtensionKind(extension));
            if (extension.Label == COMMENT_EXT_FUNC_CODE)
                comments.append(CommentLines(extension));
        }
        anyExtension = anyExtension || !source.Extensions.empty();
        frame["extensions"] = kinds;
        frame["delay"] = OrNull(source.HasControl, source.Delay);
        frame["disposal"] = OrNull(source.HasControl, source.Disposal);
        frame["hasTransparency"] = source.TransparentIndex >= 0;
        frame["transparentIndex"] = OrNull(source.TransparentIndex >= 0, source.TransparentIndex);
        const QByteArray pixels(reinterpret_cast<const char*>(source.Pixels.data()),
                                static_cast<qsizetype>(source.Pixels.size()));
        // The hash is SHA-256 of the frame's index bytes, written as lowercase hex, which is what
        // toHex produces.
        frame["pixelsSha256"] = QString::fromLatin1(
            QCryptographicHash::hash(pixels, QCryptographicHash::Sha256).toHex());
        frames.append(frame);
    }
    // The expected revision follows from whether any frame has an extension, not from the header
    // bytes: "89a" if one does, else "87a".
    info["revision"] = anyExtension ? "89a" : "87a";
    info["comments"] = comments;
    info["frames"] = frames;
    return info;
}

} // namespace

TEST(InfoCommand, DescribesACorpusFileAsGiflibReadsIt) {
    if (!QFileInfo::exists(KnownFile))
        GTEST_SKIP() << KnownFile << " is missing; put the shared corpus there to run this test";
    const GiflibImage gif = ReadWithGiflib(KnownFile);
    ASSERT_EQ(gif.Error, "");
    // Extensions after the last image belong to no frame in this expectation, so the test requires
    // that there are none.
    ASSERT_TRUE(gif.TrailingExtensions.empty());
    const QJsonObject expected = ExpectedInfo(gif);

    for (const bool withPixels : {false, true}) {
        SCOPED_TRACE(withPixels ? "--pixels" : "without --pixels");
        const ProgramRun run = RunPeloGif(withPixels ? QStringList{"info", "--pixels", KnownFile}
                                                     : QStringList{"info", KnownFile});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        const QJsonObject info = ParseObject(run.Out);
        // Both must have the same top-level keys, then every value except frames, which is
        // compared frame by frame below.
        EXPECT_EQ(Keys(info), Keys(expected));
        for (const QString& key : Keys(expected)) {
            if (key == "frames")
                continue;
            EXPECT_EQ(info[key], expected[key]) << key.toStdString();
        }

        const QJsonArray frames = info["frames"].toArray();
        const QJsonArray expectedFrames = expected["frames"].toArray();
        ASSERT_EQ(frames.size(), expectedFrames.size());
        for (qsizetype i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            QJsonObject wanted = expectedFrames[i].toObject();
            if (!withPixels)
                wanted.remove("pixelsSha256");
            const QJsonObject frame = frames[i].toObject();
            EXPECT_EQ(Keys(frame), Keys(wanted));
            for (const QString& key : Keys(wanted))
                EXPECT_EQ(frame[key], wanted[key]) << key.toStdString();
        }
        if (withPixels) {
            // The hash must be exactly 64 lowercase hex digits, the length of a SHA-256 hash in
            // hex.
            const QString hash = frames[0].toObject()["pixelsSha256"].toString();
            EXPECT_EQ(hash.size(), 64);
            EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(hash).hasMatch());
        }
    }
}

TEST(InfoCommand, TruncatedFileReportsTheErrorTheWarningsAndTheFramesRead) {
    // The first frame declares no width (one warning); the second ends inside its descriptor.
    GifBuilder gif;
    gif.Signature().Screen(2, 2).Descriptor(0, 0, 0, 2).ImageData(std::vector<uint8_t>{0, 1, 1, 0});
    // An image separator starts a second descriptor, which stops after three of its bytes. No
    // trailer follows.
    gif.Raw({0x2C, 0, 0, 0});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("truncated.gif");
    ASSERT_TRUE(WriteBytes(path, gif.Bytes()));

    const ProgramRun run = RunPeloGif({"info", path});
    EXPECT_EQ(run.ExitCode, 1);
    // The failure is reported as JSON on standard output with status 1, and nothing goes to
    // standard error.
    EXPECT_EQ(run.Err, "");
    const QJsonObject failure = ParseObject(run.Out);
    EXPECT_EQ(Keys(failure), (QStringList{"error", "framesRead", "warnings"}));
    EXPECT_EQ(failure["error"], QJsonValue("Premature end of data"));
    EXPECT_EQ(failure["warnings"], QJsonValue(QJsonArray{"Image exceeds Logical Screen size"}));
    // framesRead counts only the complete first frame, not the cut second one.
    EXPECT_EQ(failure["framesRead"], QJsonValue(1));
}

TEST(InfoCommand, CommentsShowAsUtf8WhenTheyAreElseAsLatin1) {
    struct Case {
        const char* Name;
        std::string Bytes;
        QString Shown;
    };
    const Case cases[] = {
        {"ASCII", "plain text", "plain text"},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x9C\x93 \xF0\x9F\x8E\x9E",
         QString::fromUtf8(u8"Grüße ✓ 🎞")},
        {"Latin-1", "caf\xE9 cr\xE8me", QString::fromUtf8(u8"café crème")},
        // A lead byte without its continuation is no UTF-8: every byte is its Latin-1 letter.
        {"broken UTF-8", "\xC3\x28 \xE2\x9C", QString::fromUtf8(u8"Ã( â") + QChar(0x9C)},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GifBuilder gif;
        // One comment extension comes before a 1 x 1 image.
        gif.Signature().Screen(1, 1).Comment(c.Bytes).Image(0, 0, 1, 1, {0}).Trailer();
        const QString path = folder.filePath("comment.gif");
        ASSERT_TRUE(WriteBytes(path, gif.Bytes()));
        const ProgramRun run = RunPeloGif({"info", path});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // comments holds one array of lines per comment. The expected value is one comment with
        // one line, shown as Shown.
        EXPECT_EQ(ParseObject(run.Out)["comments"], QJsonValue(QJsonArray{QJsonArray{c.Shown}}));
    }
}

// A missing input exits 2, prints nothing on standard output, and names the path on standard
// error.
TEST(InfoCommand, MissingFileExitsWithTwoAndSaysSoOnStandardError) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("absent.gif");
    const ProgramRun run = RunPeloGif({"info", path});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.contains(path.toUtf8())) << run.Err.toStdString();
}

int main(int argc, char** argv) {
    // The application object exists before any test starts and lives until the last one ends.
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
