// The arguments of one pelo-gif command, read with QCommandLineParser: --help and --version,
// option errors and the count of file arguments, each answered the same way by every command.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// Exit status for wrong arguments, common to every command.
inline constexpr int UsageStatus = 2;

class TCommandLine {
public:
    // Command: the command's name ("render"); Files: the file arguments as they stand in the
    // usage line ("FILE OUT.png"); Description: the first paragraph of the help.
    TCommandLine(QString Command, QString Files, const QString& Description);

    QCommandLineParser& Parser() { return parser_; }
    // Adds a file argument to the help; the arguments are taken in the order they are added.
    void AddFile(const QString& Name, const QString& Description);
    // Adds a file argument that may be given several times over (at most one a command); the
    // help and the usage line name it as AddFile does.
    void AddFiles(const QString& Name, const QString& Description);

    // Reads Arguments (those after the command's name). Returns the exit status when the run ends
    // here: 0 after printing the help or the version on standard output, UsageStatus after an
    // unknown option, a missing value, or a wrong count of files. Otherwise the options can be
    // read from Parser() and the files from Files().
    std::optional<int> Parse(const QStringList& Arguments);
    QStringList Files() const { return parser_.positionalArguments(); }
    // The files given for the argument added with AddFiles, in their order.
    QStringList RepeatedFiles() const;

    // Prints "pelo-gif COMMAND: Message" and where the help is, on standard error; returns
    // UsageStatus.
    int UsageError(const QString& Message) const;
    QString HelpText() const;

private:
    QString command_;
    QString files_;
    QCommandLineParser parser_;
    int fileCount_ = 0;
    int repeatedFile_ = -1; // the index of the argument added with AddFiles
};

// "pelo-gif 0.1.0": the program's name and the project's version.
QString VersionText();
