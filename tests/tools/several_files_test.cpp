// pelo-gif info and frames given several files, run as a program: each file's output is what the
// command gives for that file alone, in the order the files were named, whichever worker finishes
// first; a failing file among good ones gives its own report in its place and the exit status.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "tests/support/gif_builder.h"
#include "tests/tools/pelo_gif_run.h"

namespace {

// A GIF of Frames frames of Side x Side on four colours, each frame its own pattern.
std::vector<uint8_t> PatternGif(int Side, int Frames) {
    GifBuilder gif;
    gif.Signature().Screen(static_cast<uint16_t>(Side), static_cast<uint16_t>(Side), 2);
    std::vector<uint8_t> pixels(static_cast<size_t>(Side) * Side);
    for (int f = 0; f < Frames; ++f) {
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                pixels[static_cast<size_t>(y) * Side + x] =
                    static_cast<uint8_t>((x * (f + 1) + y * 3) % 4);
        gif.GraphicControl(0x04, static_cast<uint16_t>(5 + f), 0)
            .Image(0, 0, static_cast<uint16_t>(Side), static_cast<uint16_t>(Side), pixels);
    }
    return gif.Trailer().Bytes();
}

// A header and nothing after it: the reader fails on it.
std::vector<uint8_t> BrokenGif() {
    return GifBuilder().Signature().Bytes();
}

// The JSON values a run wrote one after another, each an object or an array.
std::vector<QJsonDocument> JsonValues(const QByteArray& Out) {
    std::vector<QJsonDocument> values;
    QByteArray pending;
    for (const QByteArray& line : Out.split('\n')) {
        pending += line + '\n';
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(pending, &error);
        if (error.error == QJsonParseError::NoError) {
            values.push_back(document);
            pending.clear();
        }
    }
    EXPECT_EQ(pending.trimmed(), "") << "output left unread";
    return values;
}

class SeveralFiles : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // Writes the good files: the first one large, so that the workers end the later ones first.
    QStringList GoodFiles(int Count) {
        QStringList paths;
        for (int i = 0; i < Count; ++i) {
            const QString path = Path(QString("good-%1.gif").arg(i));
            EXPECT_TRUE(
                WriteBytes(path, i == 0 ? PatternGif(1200, 3) : PatternGif(4 + i, 1 + i % 3)));
            paths.append(path);
        }
        return paths;
    }
    QString Path(const QString& Name) const { return folder_.filePath(Name); }

    // What info prints for Path alone, with its name added as "file".
    static QJsonObject InfoAlone(const QString& Path, int ExpectedStatus) {
        const ProgramRun run = RunPeloGif({"info", "--pixels", Path});
        EXPECT_EQ(run.ExitCode, ExpectedStatus) << run.Err.toStdString();
        QJsonObject info = QJsonDocument::fromJson(run.Out).object();
        info["file"] = Path;
        return info;
    }

private:
    QTemporaryDir folder_;
};

} // namespace

TEST_F(SeveralFiles, InfoPrintsEachFilesOwnInfoInTheOrderNamed) {
    const QStringList files = GoodFiles(12);
    const ProgramRun run = RunPeloGif(QStringList{"info", "--pixels"} + files);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    const std::vector<QJsonDocument> values = JsonValues(run.Out);
    ASSERT_EQ(values.size(), static_cast<size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        EXPECT_EQ(values[static_cast<size_t>(i)].object(), InfoAlone(files[i], 0));
    }
}

TEST_F(SeveralFiles, AFailingFileGivesItsReportInItsPlaceAndTheHighestStatus) {
    const QStringList good = GoodFiles(5);
    ASSERT_TRUE(WriteBytes(Path("broken.gif"), BrokenGif()));
    ASSERT_TRUE(QDir(Path("")).mkdir("folder.gif"));
    const QString brokenGif = Path("broken.gif");
    const QString missingGif = Path("missing.gif");
    const QString folderGif = Path("folder.gif");

    struct Case {
        QStringList Bad; // placed after the third good file
        int Status;
        QByteArray Err; // standard error, whole
    };
    const Case cases[] = {
        {{brokenGif}, 1, ""},
        {{missingGif}, 2, missingGif.toUtf8() + ": cannot open: No such file or directory\n"},
        {{folderGif}, 2, folderGif.toUtf8() + ": is a folder, not a file\n"},
        {{brokenGif, missingGif},
         2,
         missingGif.toUtf8() + ": cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bad.join(' ').toStdString());
        const QStringList files = good.mid(0, 3) + c.Bad + good.mid(3);
        const ProgramRun run = RunPeloGif(QStringList{"info", "--pixels"} + files);
        EXPECT_EQ(run.ExitCode, c.Status);
        EXPECT_EQ(run.Err, c.Err);
        // A file that cannot be read has its message on standard error and no JSON, as alone.
        QStringList reported = files;
        reported.removeAll(missingGif);
        reported.removeAll(folderGif);
        const std::vector<QJsonDocument> values = JsonValues(run.Out);
        ASSERT_EQ(values.size(), static_cast<size_t>(reported.size()));
        for (qsizetype i = 0; i < reported.size(); ++i) {
            const QJsonObject expected = InfoAlone(reported[i], reported[i] == brokenGif);
            EXPECT_EQ(values[static_cast<size_t>(i)].object(), expected) << i;
        }
    }
}

TEST_F(SeveralFiles, FramesWritesEachFileIntoAFolderOfItsName) {
    const QStringList files = GoodFiles(4);
    ASSERT_TRUE(WriteBytes(Path("broken.gif"), BrokenGif()));
    const QStringList named = files.mid(0, 2) + QStringList{Path("broken.gif")} + files.mid(2);
    const QString out = Path("out");

    const ProgramRun run = RunPeloGif(QStringList{"frames"} + named + QStringList{out});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.startsWith(Path("broken.gif").toUtf8() + ": ")) << run.Err.toStdString();
    const std::vector<QJsonDocument> values = JsonValues(run.Out);
    ASSERT_EQ(values.size(), static_cast<size_t>(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QString alone = Path(QString("alone-%1").arg(i));
        const ProgramRun single = RunPeloGif({"frames", files[i], alone});
        ASSERT_EQ(single.ExitCode, 0);
        const QJsonObject value = values[static_cast<size_t>(i)].object();
        EXPECT_EQ(value["file"].toString(), files[i]);
        EXPECT_EQ(value["frames"].toArray(), QJsonDocument::fromJson(single.Out).array());
        const QString folder = QDir(out).filePath(QFileInfo(files[i]).fileName());
        const QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written, QDir(alone).entryList(QDir::Files, QDir::Name));
        for (const QString& name : written)
            EXPECT_EQ(ReadBytes(QDir(folder).filePath(name)), ReadBytes(QDir(alone).filePath(name)))
                << name.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath("broken.gif")));
}

TEST_F(SeveralFiles, RefusesFilesThatCannotBeReadTogether) {
    const QStringList files = GoodFiles(1);
    ASSERT_TRUE(QDir(Path("")).mkdir("other"));
    const QString twin = Path("other/good-0.gif");
    ASSERT_TRUE(QFile::copy(files[0], twin));
    const QString out = Path("out");
    struct Case {
        QStringList Arguments;
        QByteArray Error;
    };
    const Case cases[] = {
        {{"frames", files[0], twin, out}, "two FILEs named 'good-0.gif' would share one folder"},
        {{"frames", files[0], "-", out}, "standard input ('-') has no name for its folder"},
        {{"info", "-", files[0], "-"}, "standard input ('-') can be read only once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const ProgramRun run = RunPeloGif(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Err.startsWith("pelo-gif " + c.Arguments[0].toUtf8() + ": "))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Error)) << run.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}
