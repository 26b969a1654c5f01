// pelo-gif's command line, run as a program: help and version, wrong arguments, inputs that are
// no file, standard input and output, the reader's warnings, writes that fail (a full device, a
// file-size limit reached in the middle of a file, a folder that cannot exist) and render
// --composite against frames.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#include "tests/support/gif_builder.h"
#include "tests/tools/pelo_gif_run.h"

namespace {

// Each command the loops below run. The help test prepends the empty string to this list so that
// it also tries the bare program.
const QStringList Commands{"info", "render", "frames", "recode", "reduce"};

// A 32 x 32 animation of two frames on a global table of four colours. Frame 0 fills the screen
// with a pattern of the four; frame 1 (kept, disposal 1) is transparent (index 0) on its left
// half and colour 2 on its right half, so that what it shows depends on frame 0.
std::vector<uint8_t> TwoFrames() {
    constexpr int side = 32;
    std::vector<uint8_t> pattern(side * side), halves(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The expression (x*7 + y*3) % 3 is 0 to 2, so frame 0 only uses indices 1 to 3. For
            // example, x = 20 and y = 3 give 149 % 3 = 2, which is index 3.
            pattern[y * side + x] = static_cast<uint8_t>(1 + (x * 7 + y * 3) % 3);
            // Columns 0 to 15 get index 0, the transparent one. Columns 16 to 31 get index 2.
            halves[y * side + x] = x < side / 2 ? 0 : 2;
        }
    GifBuilder gif;
    gif.Signature().Screen(side, side, 2);
    // Each image is preceded by its own graphic control block with a delay of 10. The two blocks
    // differ only in their first argument.
    gif.GraphicControl(0x04, 10, 0).Image(0, 0, side, side, pattern);
    gif.GraphicControl(0x05, 10, 0).Image(0, 0, side, side, halves);
    return gif.Trailer().Bytes();
}

// One frame that declares no width: it loads as wide as the screen, with a warning.
std::vector<uint8_t> FrameWithoutWidth() {
    GifBuilder gif;
    // The descriptor gives width 0 and height 2. The four index bytes fill the 2 x 2 frame only
    // once the reader widens it to the screen.
    gif.Signature().Screen(2, 2).Descriptor(0, 0, 0, 2).ImageData(std::vector<uint8_t>{0, 1, 1, 0});
    return gif.Trailer().Bytes();
}

// Before every test body, a fresh temporary folder is created holding in.gif (TwoFrames) and
// in.png. Every output a test writes goes into that folder and is deleted with it.
class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp stops the test before its body runs, so no test ever runs
        // without both inputs.
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(WriteBytes(Gif(), TwoFrames()));
        // This 40 x 30 truecolour picture is the input of reduce. Red reaches 39*6 = 234 and green
        // 29*8 = 232, so neither passes 255. Blue wraps through % 256.
        QImage picture(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                picture.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
        ASSERT_TRUE(picture.save(Png(), "PNG"));
    }
    // Path(".") names the temporary folder itself, which the failed-write test lists.
    QString Path(const QString& Name) const { return folder_.filePath(Name); }
    QString Gif() const { return Path("in.gif"); }
    QString Png() const { return Path("in.png"); }
    // Hidden entries are included, so a leftover dot-file counts. Sorting by name makes two
    // listings of the same content compare equal.
    QStringList Entries(const QString& Folder) const {
        return QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                      QDir::Name);
    }

    // For each command: the input it reads and the output it writes.
    QStringList Files(const QString& Command, const QString& Output) const {
        // info takes only an input. reduce reads the PNG, and every other command reads the GIF
        // and then takes an output path.
        if (Command == "info")
            return {Gif()};
        return {Command == "reduce" ? Png() : Gif(), Output};
    }

private:
    QTemporaryDir folder_;
};

} // namespace

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    for (const QString& command : QStringList{""} + Commands) {
        // Iterating by value lets each string literal convert to a QString for contains below.
        for (const QString option : {"--help", "-h", "--version", "-v"}) {
            const QStringList arguments =
                command.isEmpty() ? QStringList{option} : QStringList{command, option};
            SCOPED_TRACE(arguments.join(' ').toStdString());
            const ProgramRun run = RunPeloGif(arguments);
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(run.Err, "");
            // Only "--version" and "-v" contain a 'v', so this splits the version options from the
            // help options.
            if (option.contains('v')) {
                // PELO_VERSION must be a string literal, because it is concatenated with the
                // surrounding literals at compile time.
                EXPECT_EQ(run.Out, "pelo-gif " PELO_VERSION "\n");
            } else {
                const QByteArray usage = command.isEmpty() ? "Usage: pelo-gif COMMAND"
                                                           : "Usage: pelo-gif " + command.toUtf8();
                EXPECT_TRUE(run.Out.startsWith(usage)) << run.Out.toStdString();
                if (!command.isEmpty()) {
                    // Each command's help must mention standard input. The top-level help is not
                    // checked for it.
                    EXPECT_TRUE(run.Out.contains("standard input")) << run.Out.toStdString();
                }
            }
        }
    }
}

TEST_F(CommandLine, WrongArgumentsExitWithTwoAndNameWhatIsWrong) {
    const QString out = Path("out");
    struct Case {
        QStringList Arguments;
        QByteArray Error; // a part of the first line on standard error
    };
    // Some messages begin with a capital ("Unknown option", "Missing value") and some do not. Each
    // one is matched exactly as written.
    const Case cases[] = {
        {{}, "pelo-gif: no command given"},
        {{"convert", Gif(), out}, "pelo-gif: unknown command 'convert'"},
        {{"--frame", "1", "render", Gif(), out}, "pelo-gif: unknown option '--frame'"},
        {{"render", "--colours", "4", Gif(), out}, "pelo-gif render: Unknown option 'colours'"},
        {{"render", Gif(), out, "third"}, "pelo-gif render: unexpected argument 'third'"},
        {{"recode", Gif(), out, "third"}, "pelo-gif recode: unexpected argument 'third'"},
        {{"recode", Gif()}, "pelo-gif recode: missing OUT"},
        {{"render"}, "pelo-gif render: missing FILE"},
        {{"render", "--frame", "-1", Gif(), out}, "--frame takes a frame number from 0, not '-1'"},
        {{"render", "--frame"}, "pelo-gif render: Missing value after '--frame'"},
        {{"render", "--background", "000000", Gif(), out}, "--background needs --composite"},
        {{"render", "--composite", "--background", "red", Gif(), out},
         "--background takes six hex digits RRGGBB, not 'red'"},
        {{"frames", "--speed", "0", Gif(), out}, "--speed takes a percentage from 1 to 1000"},
        {{"frames", "--speed", "1001", Gif(), out}, "--speed takes a percentage from 1 to 1000"},
        {{"frames", "--speed", "fast", Gif(), out}, "not 'fast'"},
        {{"frames", "--background", "12345", Gif(), out}, "not '12345'"},
        {{"frames", Gif(), "-"}, "OUTDIR must be a folder"},
        {{"reduce", "--method", "median", Png(), out}, "unknown --method 'median'"},
        {{"reduce", "--dither", "random", Png(), out}, "unknown --dither 'random'"},
        {{"reduce", "--bits", "9", Png(), out}, "--bits takes 1 to 8, not '9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const ProgramRun run = RunPeloGif(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        // Only the first line of standard error is searched, so text that appears only in the
        // usage block below it does not satisfy the case.
        EXPECT_TRUE(run.Err.split('\n').front().contains(c.Error)) << run.Err.toStdString();
        // The usage block may be spelt with either capital, but one of the two must appear
        // somewhere on standard error.
        EXPECT_TRUE(run.Err.contains("usage: pelo-gif") || run.Err.contains("Usage: pelo-gif"))
            << run.Err.toStdString();
        // Even with a valid input file, no case may create the output, so every argument error
        // must be found before anything is written.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(CommandLine, InputsThatAreNoFileAreNamedWithWhatTheyAre) {
    const QString missing = Path("missing.gif");
    const QString empty = Path("empty.gif");
    // A file of zero bytes: it opens, but there is nothing to load.
    ASSERT_TRUE(WriteBytes(empty, {}));
    const QString folder = Path("folder.gif");
    // A folder whose name ends in .gif, so only its kind, not its name, can reveal it.
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QString Input;
        QByteArray Error;
    };
    const Case cases[] = {
        {missing, missing.toUtf8() + ": cannot open: No such file or directory\n"},
        {folder, folder.toUtf8() + ": is a folder, not a file\n"},
        {empty, empty.toUtf8() + ": is empty\n"},
    };
    for (const QString& command : Commands) {
        for (const Case& c : cases) {
            SCOPED_TRACE((command + " " + c.Input).toStdString());
            const QString out = Path("out");
            const QStringList arguments = command == "info" ? QStringList{command, c.Input}
                                                            : QStringList{command, c.Input, out};
            const ProgramRun run = RunPeloGif(arguments);
            EXPECT_FALSE(QFileInfo::exists(out)); // frames makes its folder only after loading
            // info is the one command that still reports a file which opens but fails to load on
            // standard output, as JSON.
            if (command == "info" && c.Input == empty) {
                // A file that opens: the failure is the JSON report.
                EXPECT_EQ(run.ExitCode, 1);
                EXPECT_TRUE(run.Out.contains("\"error\": \"The file is empty\""))
                    << run.Out.toStdString();
                continue;
            }
            // info exits 2 when it cannot open the input. Every other command exits 1 for all
            // three cases. The message must match exactly, trailing newline included.
            EXPECT_EQ(run.ExitCode, command == "info" ? 2 : 1);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err, c.Error);
        }
    }
}

TEST_F(CommandLine, DashReadsStandardInputAndWritesStandardOutput) {
    const QByteArray gif = ReadBytes(Gif());
    const QByteArray png = ReadBytes(Png());
    struct Case {
        QStringList FileArguments;   // writing into Path("out")
        QStringList StreamArguments; // the same through "-"
        QByteArray In;
    };
    const QString out = Path("out");
    // In is empty for the cases whose streamed run still names the input file and sends only the
    // output to "-".
    const Case cases[] = {
        {{"info", "--pixels", Gif()}, {"info", "--pixels", "-"}, gif},
        {{"recode", Gif(), out}, {"recode", "-", "-"}, gif},
        {{"recode", "--rle", Gif(), out}, {"recode", "--rle", Gif(), "-"}, {}},
        {{"render", "--frame", "1", Gif(), out}, {"render", "--frame", "1", "-", "-"}, gif},
        {{"render", "--composite", "--frame", "1", Gif(), out},
         {"render", "--composite", "--frame", "1", Gif(), "-"},
         {}},
        {{"reduce", "--method", "octree", Png(), out},
         {"reduce", "--method", "octree", "-", "-"},
         png},
        {{"frames", Gif(), out}, {"frames", "-", Path("frames")}, gif},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.StreamArguments.join(' ').toStdString());
        // This clears the previous case's output so that ReadBytes reads only this case's file.
        // The frames case comes last, and its folder at out stays for the comparison after the
        // loop.
        QFile::remove(out);
        const ProgramRun toFile = RunPeloGif(c.FileArguments);
        ASSERT_EQ(toFile.ExitCode, 0) << toFile.Err.toStdString();
        // The streamed run gets In on standard input.
        const ProgramRun streamed = RunPeloGif(c.StreamArguments, {c.In, {}, 0});
        EXPECT_EQ(streamed.ExitCode, 0);
        EXPECT_EQ(streamed.Err, "");
        // info and frames print to standard output in both runs, so their printed text must match.
        // For the other commands, the streamed bytes must equal the file the first run wrote.
        if (c.FileArguments.first() == "info" || c.FileArguments.first() == "frames") {
            EXPECT_EQ(streamed.Out, toFile.Out);
        } else {
            EXPECT_FALSE(streamed.Out.isEmpty());
            EXPECT_EQ(streamed.Out, ReadBytes(out));
        }
    }
    // The frames read from standard input are the frames read from the file.
    EXPECT_EQ(Entries(Path("frames")), Entries(out));
    // Each frame file must be identical byte for byte, not just present under the same name.
    for (const QString& name : Entries(out))
        EXPECT_EQ(ReadBytes(Path("frames/" + name)), ReadBytes(out + "/" + name));
}

TEST_F(CommandLine, TheReadersWarningsGoToStandardErrorForEveryCommand) {
    const QString input = Path("wide.gif");
    ASSERT_TRUE(WriteBytes(input, FrameWithoutWidth()));
    const ProgramRun info = RunPeloGif({"info", input});
    ASSERT_EQ(info.ExitCode, 0);
    // info carries the reader's warning inside its JSON on standard output, not on standard error.
    EXPECT_TRUE(info.Out.contains("Image exceeds Logical Screen size")) << info.Out.toStdString();

    const QString out = Path("out");
    for (const QStringList& arguments :
         {QStringList{"render", input, out}, QStringList{"render", "--composite", input, out},
          QStringList{"frames", input, out}, QStringList{"recode", input, out}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = RunPeloGif(arguments);
        EXPECT_EQ(run.ExitCode, 0);
        // Every other command prints each warning on standard error, prefixed with the input path
        // and "warning:", and still exits 0.
        EXPECT_TRUE(
            run.Err.contains(input.toUtf8() + ": warning: Image exceeds Logical Screen size\n"))
            << run.Err.toStdString();
        // After frames, out is a folder; after the other commands it is a file. Running both
        // removals makes each case start without out.
        QDir(out).removeRecursively();
        QFile::remove(out);
    }
}

// Every output path a write can fail on, for every command that writes: the status is 1, the
// message names the path and the reason, and no partial file is left behind (an older file of the
// same name stays as it was).
TEST_F(CommandLine, FailedWritesExitWithOneAndLeaveNoPartialFile) {
    // The device's identity is recorded before any run, so the loop can later prove that the
    // program wrote into /dev/full and did not put a regular file in its place.
    struct stat before {};
    // The test needs a system that has the /dev/full character device. Without it, the test stops
    // here.
    ASSERT_EQ(stat("/dev/full", &before), 0) << "this test writes to /dev/full";
    ASSERT_TRUE(S_ISCHR(before.st_mode));

    // A device that is full: written straight, never replaced.
    for (const QString command : {"recode", "reduce", "render"}) {
        SCOPED_TRACE(command.toStdString() + " to /dev/full");
        // Files puts the command's input first and /dev/full as its output.
        const ProgramRun run = RunPeloGif(QStringList{command} + Files(command, "/dev/full"));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "/dev/full: cannot write: No space left on device\n");
        struct stat after {};
        ASSERT_EQ(stat("/dev/full", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // Still a character device with the same device number means the output went into the
        // device and nothing was renamed over it.
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }

    // Standard output on a full device: for the JSON of info and frames and for "-".
    for (const QStringList& arguments :
         {QStringList{"info", Gif()}, QStringList{"frames", Gif(), Path("frames")},
          QStringList{"recode", Gif(), "-"}, QStringList{"reduce", Png(), "-"},
          QStringList{"render", Gif(), "-"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString() + " > /dev/full");
        // OutFile redirects the program's standard output to that path.
        RunSetting full;
        full.OutFile = "/dev/full";
        const ProgramRun run = RunPeloGif(arguments, full);
        EXPECT_EQ(run.ExitCode, 1);
        // A failure on standard output is named "standard output" rather than by a path.
        EXPECT_EQ(run.Err, "standard output: cannot write: No space left on device\n");
    }

    // A file that fills up after its first bytes, over an older file of the same name.
    for (const QString command : {"recode", "reduce", "render"}) {
        SCOPED_TRACE(command.toStdString() + " with a file-size limit");
        const QString out = Path(command + "-out");
        // An older file of the same name whose content must survive the failed write.
        ASSERT_TRUE(WriteBytes(out, {'o', 'l', 'd'}));
        // The folder listing before the run. An equal listing afterwards shows that no extra file,
        // hidden ones included, was left behind.
        const QStringList entries = Entries(Path("."));
        RunSetting limited;
        // The limit is small enough that each command's output passes it partway through, so the
        // failure happens in the middle of a file.
        limited.FileSizeLimit = 16;
        const ProgramRun run = RunPeloGif(QStringList{command} + Files(command, out), limited);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, out.toUtf8() + ": cannot write: File too large\n");
        EXPECT_EQ(ReadBytes(out), "old");
        EXPECT_EQ(Entries(Path(".")), entries); // no temporary file left
    }
    {
        SCOPED_TRACE("frames with a file-size limit");
        RunSetting limited;
        limited.FileSizeLimit = 16;
        const QString outDir = Path("limited");
        // The output folder does not exist yet, so frames has to create it.
        const ProgramRun run = RunPeloGif({"frames", Gif(), outDir}, limited);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, "");
        // The very first frame file already fails, and the message names that file, not the
        // folder.
        EXPECT_EQ(run.Err, outDir.toUtf8() + "/frame-0000.png: cannot write: File too large\n");
        // entryList of a folder that does not exist is also empty, so this passes whether the
        // folder was removed or left empty.
        EXPECT_EQ(Entries(outDir), QStringList());
    }

    // A path whose folder is a file.
    const QString notFolder = Path("plain-file");
    ASSERT_TRUE(WriteBytes(notFolder, {'x'}));
    // frames is included here because it cannot create its output folder beneath a plain file.
    for (const QString command : {"recode", "reduce", "render", "frames"}) {
        SCOPED_TRACE(command.toStdString() + " under a file");
        const QString out = notFolder + "/out";
        const ProgramRun run = RunPeloGif(QStringList{command} + Files(command, out));
        EXPECT_EQ(run.ExitCode, 1);
        // Only the path and "cannot " are checked. The reason that follows is not.
        EXPECT_TRUE(run.Err.startsWith(out.toUtf8() + ": cannot ")) << run.Err.toStdString();
        // The plain file standing where a folder is expected must keep its one byte.
        EXPECT_EQ(ReadBytes(notFolder), "x");
    }
}

TEST_F(CommandLine, CompositeRenderIsTheFrameAsFramesShowsIt) {
    for (const QString& background : {QString(), QString("3366cc")}) {
        SCOPED_TRACE(background.isEmpty() ? "default background" : background.toStdString());
        const QStringList colour =
            background.isEmpty() ? QStringList() : QStringList{"--background", background};
        // Each background gets its own frames folder ("frames" and "frames3366cc"), so one run's
        // files cannot satisfy the other's comparison.
        const QString outDir = Path("frames" + background);
        ASSERT_EQ(RunPeloGif(QStringList{"frames"} + colour + QStringList{Gif(), outDir}).ExitCode,
                  0);
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const QString out = Path("composite.png");
            const ProgramRun run =
                RunPeloGif(QStringList{"render", "--composite", "--frame", QString::number(frame)} +
                           colour + QStringList{Gif(), out});
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            // Both images are converted to RGB32 so that they compare in one pixel format,
            // whatever format each PNG loads in.
            const QImage composite = QImage(out).convertToFormat(QImage::Format_RGB32);
            const QImage shown =
                QImage(outDir + QString("/frame-%1.png").arg(frame, 4, 10, QChar('0')))
                    .convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(composite, shown);
        }
    }

    // Alone, frame 1 leaves its transparent half clear; composed, frame 0 shows through it.
    ASSERT_EQ(RunPeloGif({"render", "--frame", "1", Gif(), Path("alone.png")}).ExitCode, 0);
    ASSERT_EQ(
        RunPeloGif({"render", "--composite", "--frame", "1", Gif(), Path("shown.png")}).ExitCode,
        0);
    ASSERT_EQ(RunPeloGif({"render", "--frame", "0", Gif(), Path("first.png")}).ExitCode, 0);
    const QImage alone(Path("alone.png"));
    const QImage shown(Path("shown.png"));
    const QImage first(Path("first.png"));
    // (3, 3) lies in the left half (x < 16), where frame 1 holds index 0, so rendered alone it is
    // fully clear.
    EXPECT_EQ(qAlpha(alone.pixel(3, 3)), 0);
    // Setting the alpha byte compares colour only. The composed pixel must be frame 0's colour
    // showing through.
    EXPECT_EQ(shown.pixel(3, 3) | 0xFF000000, first.pixel(3, 3) | 0xFF000000);
    EXPECT_EQ(shown.pixel(20, 3) | 0xFF000000, alone.pixel(20, 3) | 0xFF000000);
    // At (20, 3) frame 0 has index 3 (worked out at the pattern), while frame 1 has index 2, so
    // the composite must differ from frame 0 there.
    EXPECT_NE(shown.pixel(20, 3) | 0xFF000000, first.pixel(20, 3) | 0xFF000000);

    // Frames are numbered from 0, so with two frames, 2 is one past the last.
    const ProgramRun missing =
        RunPeloGif({"render", "--composite", "--frame", "2", Gif(), Path("none.png")});
    EXPECT_EQ(missing.ExitCode, 1);
    // The message gives the number of frames the file has.
    EXPECT_EQ(missing.Err, Gif().toUtf8() + ": frame 2 does not exist (2 frames)\n");
    EXPECT_FALSE(QFileInfo::exists(Path("none.png")));
}
