// Standard output and standard error for pelo-gif, written through checked writes: output that
// cannot be written (a full disk, a closed pipe) is reported, never taken for success.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// Writes Bytes to standard output and flushes them; on failure says why on standard error and
// returns false.
bool WriteStandardOutput(QByteArrayView Bytes);

// Writes Text, as UTF-8, to standard error.
void WriteStandardError(const QString& Text);

// "NAME: Message" on standard error, one line.
void ReportError(const QString& Name, const QString& Message);

// What a thread wrote through the functions above while a TConsoleCapture kept it, in order.
class TConsoleOutput {
public:
    // Writes what was kept, as it was written; false when some standard output could not be
    // written (which is then reported).
    bool Replay() const;

private:
    friend class TConsoleCapture;
    friend bool WriteStandardOutput(QByteArrayView Bytes);
    friend void WriteStandardError(const QString& Text);

    struct TPiece {
        bool Error; // standard error; else standard output
        QByteArray Bytes;
    };
    std::vector<TPiece> pieces_;
};

// While one lives, what its thread writes through the functions above goes into Into instead:
// a worker that reads one of several files keeps its output until the files before it have had
// theirs.
class TConsoleCapture {
public:
    explicit TConsoleCapture(TConsoleOutput& Into);
    ~TConsoleCapture();
    TConsoleCapture(const TConsoleCapture&) = delete;
    TConsoleCapture& operator=(const TConsoleCapture&) = delete;

private:
    TConsoleOutput* previous_;
};
