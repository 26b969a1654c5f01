// A metafile helper that misbehaves (spins, sleeps, allocates without end, floods its output or
// crashes) ends in the invalid-graphic error within the time limit, and the viewer's process
// goes on; one that tries to reach outside (inherited descriptors, files, new processes,
// sockets, other processes) finds no way. The helper built for these tests misbehaves when
// PELO_METAFILE_TEST says how; the installed helper has no such switch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "picture_files.h"
#include "platform/exceptions.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_converter.h"
#include "platform/stream.h"

namespace {

class MetafileLimitsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SetMetafileHelper(PELO_METAFILE_HOOKS_HELPER);
        qputenv("PELO_METAFILE_TEST", GetParam());
    }
    void TearDown() override {
        qunsetenv("PELO_METAFILE_TEST");
        SetMetafileHelper(PELO_METAFILE_HELPER);
    }
};

TEST_P(MetafileLimitsTest, MisbehavingConverterFailsTheLoadInTime) {
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(metafile.LoadFromStream(stream), EInvalidGraphic);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(MetafileTimeLimitMs + 1000));
    EXPECT_TRUE(metafile.Empty());
    // The memory cap, not the clock, ends the allocating child: it fails well before the time
    // limit.
    if (std::string(GetParam()) == "allocate") {
        EXPECT_LT(elapsed, std::chrono::milliseconds(MetafileTimeLimitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, MetafileLimitsTest,
                         testing::Values("spin", "sleep", "allocate", "flood", "crash"),
                         [](const auto& info) { return std::string(info.param); });

// Hooks that reach outside and then draw as usual: the load succeeds only when every attempt
// failed. "descriptors" fails on any descriptor but the three standard pipes (one inheritable
// descriptor is open in the viewer meanwhile), "write" writes the file PELO_METAFILE_TEST_FILE
// names, "escape" tries a new process, a socket, opening that file for writing, a signal to the
// viewer and running another program.
class MetafileConfinementTest : public MetafileLimitsTest {};

TEST_P(MetafileConfinementTest, HelperReachesNothingOutside) {
    QTemporaryDir folder;
    const QString written = folder.filePath("written");
    qputenv("PELO_METAFILE_TEST_FILE", written.toUtf8());
    // As the picture's own file is when the viewer reads it: open, without close-on-exec.
    const int inheritable = open(folder.path().toUtf8().constData(), O_RDONLY);
    ASSERT_GE(inheritable, 0);
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_NO_THROW(metafile.LoadFromStream(stream));
    EXPECT_EQ(metafile.Width(), 100);
    close(inheritable);
    qunsetenv("PELO_METAFILE_TEST_FILE");
    EXPECT_EQ(QFileInfo(written).exists() ? QFileInfo(written).size() : 0, 0);
}

INSTANTIATE_TEST_SUITE_P(Hooks, MetafileConfinementTest,
                         testing::Values("descriptors", "write", "escape"),
                         [](const auto& info) { return std::string(info.param); });

// Live processes other than this one whose environment holds Entry.
std::vector<pid_t> ProcessesWith(const QByteArray& Entry) {
    std::vector<pid_t> found;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number || pid == getpid())
            continue;
        QFile environment("/proc/" + name + "/environ");
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        // A process that ended but was not collected yet shows no environment.
        if (environment.readAll().split('\0').contains(Entry))
            found.push_back(pid);
    }
    return found;
}

TEST(MetafileConfinementTest, ProcessesTheHelperStartsEndWithIt) {
    QTemporaryDir folder;
    // Marks the grandchild's environment as this run's.
    const QByteArray mark = "PELO_METAFILE_TEST_FILE=" + folder.filePath("mark").toUtf8();
    SetMetafileHelper(PELO_METAFILE_HOOKS_HELPER);
    qputenv("PELO_METAFILE_TEST", "fork");
    qputenv("PELO_METAFILE_TEST_FILE", folder.filePath("mark").toUtf8());
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_NO_THROW(metafile.LoadFromStream(stream));
    qunsetenv("PELO_METAFILE_TEST");
    qunsetenv("PELO_METAFILE_TEST_FILE");
    SetMetafileHelper(PELO_METAFILE_HELPER);
    // A killed process goes a moment after the signal.
    std::vector<pid_t> left = ProcessesWith(mark);
    for (int i = 0; i < 20 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = ProcessesWith(mark);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) outlived the helper";
    for (pid_t pid : left)
        kill(pid, SIGKILL);
}

TEST(MetafileHelperTest, HookedHelperConvertsNormallyWithoutTheSwitch) {
    SetMetafileHelper(PELO_METAFILE_HOOKS_HELPER);
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_NO_THROW(metafile.LoadFromStream(stream));
    EXPECT_EQ(metafile.Width(), 100);
    SetMetafileHelper(PELO_METAFILE_HELPER);
}

TEST(MetafileHelperTest, MissingHelperIsAnInvalidGraphicError) {
    SetMetafileHelper("/nonexistent/pelo-metafile");
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_THROW(metafile.LoadFromStream(stream), EInvalidGraphic);
    SetMetafileHelper(PELO_METAFILE_HELPER);
}

} // namespace
