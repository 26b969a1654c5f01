// pelo-gif's reading of several files on workers: what each file's run writes comes whole and in
// the order the files were named, however the runs end; the status is the highest; a standard
// output that cannot be written ends the batch with one report. Label "threads": ThreadSanitizer
// runs it too.
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "tools/console.h"
#include "tools/file_batch.h"

namespace {

// Standard output and standard error both go to one file while it lives, so that the order of
// everything written can be read back.
class TConsoleToFile {
public:
    explicit TConsoleToFile(const char* Path) {
        std::fflush(stderr);
        savedOut_ = dup(STDOUT_FILENO);
        savedErr_ = dup(STDERR_FILENO);
        const int file = open(Path, O_WRONLY | O_TRUNC | O_CREAT, 0600);
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~TConsoleToFile() {
        std::fflush(stderr);
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        close(savedOut_);
        close(savedErr_);
    }

private:
    int savedOut_;
    int savedErr_;
};

QByteArray ReadFile(QTemporaryFile& File) {
    File.seek(0);
    return File.readAll();
}

QStringList Names(int Count) {
    QStringList names;
    for (int i = 0; i < Count; ++i)
        names.append(QString::number(i));
    return names;
}

} // namespace

TEST(FileBatch, WritesEachRunWholeInTheOrderNamedWhateverOrderTheRunsEnd) {
    if (FileWorkerCount() < 2)
        GTEST_SKIP() << "one core: the runs cannot end out of order";
    struct Case {
        std::vector<int> Statuses;
        int Status;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, 0},
        {{0, 0, 1, 0, 0, 0}, 1},
        {{1, 0, 2, 0, 1, 0}, 2},
        {{0, 0, 0, 0, 0, 2}, 2},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.Statuses.size());
        // The first run waits for the last, so that every other run ends before it.
        std::mutex mutex;
        std::condition_variable lastEnded;
        bool ended = false;
        const TFileJob job = [&](const QString& Name) {
            const int index = Name.toInt();
            if (index == 0) {
                std::unique_lock lock(mutex);
                EXPECT_TRUE(
                    lastEnded.wait_for(lock, std::chrono::seconds(20), [&] { return ended; }));
            }
            WriteStandardOutput("out " + Name.toUtf8() + "\n");
            ReportError(Name, "said");
            WriteStandardOutput("more " + Name.toUtf8() + "\n");
            if (index == count - 1) {
                const std::lock_guard lock(mutex);
                ended = true;
                lastEnded.notify_all();
            }
            return c.Statuses[static_cast<size_t>(index)];
        };
        QTemporaryFile written;
        ASSERT_TRUE(written.open());
        int status = -1;
        {
            const TConsoleToFile console(written.fileName().toLocal8Bit().constData());
            status = RunForEachFile(Names(count), job);
        }
        EXPECT_EQ(status, c.Status);
        QByteArray expected;
        for (int i = 0; i < count; ++i)
            expected += QString("out %1\n%1: said\nmore %1\n").arg(i).toUtf8();
        EXPECT_EQ(ReadFile(written), expected);
    }
}

TEST(FileBatch, AStandardOutputThatCannotBeWrittenEndsTheBatchWithOneReport) {
    std::atomic<int> runs = 0;
    QTemporaryFile errors;
    ASSERT_TRUE(errors.open());
    int status = -1;
    {
        std::fflush(stderr);
        const int savedOut = dup(STDOUT_FILENO);
        const int savedErr = dup(STDERR_FILENO);
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        dup2(full, STDOUT_FILENO);
        close(full);
        const int errorFile = open(errors.fileName().toLocal8Bit().constData(), O_WRONLY);
        dup2(errorFile, STDERR_FILENO);
        close(errorFile);
        status = RunForEachFile(Names(500), [&](const QString& Name) {
            ++runs;
            return WriteStandardOutput("out " + Name.toUtf8() + "\n") ? 0 : 1;
        });
        std::fflush(stderr);
        dup2(savedOut, STDOUT_FILENO);
        dup2(savedErr, STDERR_FILENO);
        close(savedOut);
        close(savedErr);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(errors), "standard output: cannot write: No space left on device\n");
    EXPECT_LT(runs.load(), 500);
}
