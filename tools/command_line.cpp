/*
 * Wraps QCommandLineParser for one pelo-gif command. The constructor sets the wrapped description
 * and the help and version options; AddFile and AddFiles register file arguments and count them in
 * fileCount_, with repeatedFile_ marking the one that may repeat. Parse answers help, version and
 * wrong file counts itself, so a command reads its options only once Parse returns nothing. Usage
 * errors and the help's first line both name the command and its files as given to the
 * constructor.
 */
#include "tools/command_line.h"

#include <QCoreApplication>
#include <utility>

#include "tools/console.h"

namespace {

// Qt prints the description as one line: broken here at the width of the option list.
QString Wrapped(const QString& Text, qsizetype Width = 79) {
    QString result;
    qsizetype lineLength = 0;
    for (const QString& word : Text.split(' ', Qt::SkipEmptyParts)) {
        // Greedy wrapping: a word goes on the current line only if it fits with its space.
        // Example, Width 10: "ab cdefgh ij" gives "ab cdefgh" (9), then 9 + 1 + 2 = 12 is over 10,
        // so "ij" starts a new line. A word longer than Width stands alone on its line.
        if (lineLength > 0 && lineLength + 1 + word.size() > Width) {
            result += '\n';
            lineLength = 0;
        } else if (lineLength > 0) {
            result += ' ';
            ++lineLength;
        }
        result += word;
        lineLength += word.size();
    }
    return result;
}

} // namespace

TCommandLine::TCommandLine(QString Command, QString Files, const QString& Description)
    : command_(std::move(Command)), files_(std::move(Files)) {
    parser_.setApplicationDescription(Wrapped(Description));
    parser_.addHelpOption();
    parser_.addVersionOption();
}

void TCommandLine::AddFile(const QString& Name, const QString& Description) {
    parser_.addPositionalArgument(Name, Description);
    ++fileCount_;
}

void TCommandLine::AddFiles(const QString& Name, const QString& Description) {
    // The repeated argument's index is the count of file arguments added before it.
    repeatedFile_ = fileCount_;
    AddFile(Name, Description);
}

QStringList TCommandLine::RepeatedFiles() const {
    const QStringList files = Files();
    if (repeatedFile_ < 0)
        return {};
    // The repeated argument takes every surplus file. Example: FILE and OUTDIR, fileCount_ 2,
    // repeatedFile_ 0; given a b c out, mid(0, 4 - 2 + 1) gives a b c, and out stays last in
    // Files().
    return files.mid(repeatedFile_, files.size() - fileCount_ + 1);
}

std::optional<int> TCommandLine::Parse(const QStringList& Arguments) {
    // The parser takes the program's name first; "-" stays a file argument.
    if (!parser_.parse(QStringList{"pelo-gif"} + Arguments))
        return UsageError(parser_.errorText());
    if (parser_.isSet("help") || parser_.isSet("help-all"))
        return WriteStandardOutput(HelpText().toUtf8()) ? 0 : 1;
    if (parser_.isSet("version"))
        return WriteStandardOutput((VersionText() + "\n").toUtf8()) ? 0 : 1;
    const QStringList files = Files();
    // With a repeated argument any surplus belongs to it, so only too few files is then an error.
    if (files.size() > fileCount_ && repeatedFile_ < 0)
        return UsageError(QString("unexpected argument '%1'").arg(files[fileCount_]));
    if (files.size() < fileCount_)
        return UsageError(QString("missing %1").arg(files_.split(' ')[files.size()]));
    return std::nullopt;
}

int TCommandLine::UsageError(const QString& Message) const {
    WriteStandardError(QString("pelo-gif %1: %2\nusage: pelo-gif %1 [options] %3\n"
                               "Try 'pelo-gif %1 --help' for more information.\n")
                           .arg(command_, Message, files_));
    return UsageStatus;
}

QString TCommandLine::HelpText() const {
    // Qt's help names the program by its path and leaves the command out: the first line is ours.
    QString help = parser_.helpText();
    const qsizetype firstLineEnd = help.indexOf('\n');
    // Everything before Qt's first newline is replaced by the command's own usage line.
    return QString("Usage: pelo-gif %1 [options] %2").arg(command_, files_) +
           help.mid(firstLineEnd);
}

QString VersionText() {
    return QStringLiteral("pelo-gif " PELO_VERSION);
}
