// Keys under the file-type root, as shell file-type registration uses them: paths of names joined
// by "\", compared without regard to case, each key holding one default value.
//
// TFileTypeRegistry keeps the keys in a file of ours ($XDG_CONFIG_HOME/pelo/file-types.ini) and
// mirrors the verbs it holds into the desktop: one desktop entry per verb in
// $XDG_DATA_HOME/applications/ (hidden from menus, offered in file managers' "Open With" for the
// picture types whose extension keys reach the verb), listed under "Added Associations" in
// $XDG_CONFIG_HOME/mimeapps.list. What it adds there is recorded beside the keys, so that removing
// a verb removes exactly that and leaves every other entry and line as it was.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class TRegistry {
public:
    virtual ~TRegistry() = default;

    virtual bool KeyExists(const QString& Key) const = 0;
    // Whether the key can be opened for reading (it exists and its store can be read).
    virtual bool CanReadKey(const QString& Key) const = 0;
    // Opens the key, creating it and its missing parents; false when that fails.
    virtual bool CreateKey(const QString& Key) = 0;
    // The key's default value; empty when the key or the value is missing.
    virtual QString ReadDefault(const QString& Key) const = 0;
    // Creates the key when needed and sets its default value; false when that fails.
    virtual bool WriteDefault(const QString& Key, const QString& Value) = 0;
    // Names of the key's direct sub keys, sorted without regard to case.
    virtual QStringList SubKeyNames(const QString& Key) const = 0;
    // Deletes the key with all its sub keys; true when it is gone.
    virtual bool DeleteKey(const QString& Key) = 0;

    // Brings what the desktop shows in line with the keys written since the last flush.
    virtual void Flush() {}
    // What went wrong in the last flush (for example a mimeapps.list that could not be parsed
    // and was left untouched); empty when nothing did.
    virtual QString Problem() const { return {}; }
};

// The base folders of the XDG base directory specification.
struct TXdgFolders {
    QString ConfigHome; // $XDG_CONFIG_HOME, default ~/.config
    QString DataHome;   // $XDG_DATA_HOME, default ~/.local/share

    static TXdgFolders FromEnvironment();
};

class TFileTypeRegistry : public TRegistry {
public:
    explicit TFileTypeRegistry(const TXdgFolders& Folders);
    ~TFileTypeRegistry() override;

    bool KeyExists(const QString& Key) const override;
    bool CanReadKey(const QString& Key) const override;
    bool CreateKey(const QString& Key) override;
    QString ReadDefault(const QString& Key) const override;
    bool WriteDefault(const QString& Key, const QString& Value) override;
    QStringList SubKeyNames(const QString& Key) const override;
    bool DeleteKey(const QString& Key) override;
    void Flush() override;
    QString Problem() const override { return FProblem; }

    QString KeyFileName() const;
    QString ApplicationsFolder() const;
    QString MimeAppsFileName() const;
    // The desktop entry id of a verb: "pelo-verb-" + the verb in lower case, characters outside
    // [a-z0-9_-] replaced by "_", + ".desktop".
    static QString DesktopId(const QString& Verb);
    // The MIME types a desktop entry lists for an extension (".gif"): the type, then its common
    // aliases; empty for extensions of no picture type.
    static QStringList MimeTypesOf(const QString& Extension);

private:
    struct TMirror;
    void UpdateDesktop();
    void DiscardOversizedKeyFile();

    TXdgFolders FFolders;
    bool FDirty = false;
    QString FProblem;
};

// The registry the program uses: TFileTypeRegistry on the XDG folders of the environment.
std::unique_ptr<TRegistry> CreateFileTypeRegistry();

// Splits a command line into the program and its parameters: a quoted program ends at the next
// double quote that is not doubled ("" inside stands for one); an unquoted one at * / < > ? | or a
// double quote, or at a blank once a "." was taken or before any ":" or "\" (so that "C:\Program
// Files\App\app.exe %1" keeps its blank). Both parts are trimmed.
void SplitCommandLine(const QString& Line, QString& Program, QString& Parameters);

// The program as the start of a command line SplitCommandLine reads back unchanged: in double
// quotes, its own doubled, when it holds a blank, a double quote or one of * < > ? |.
QString QuoteCommandLineProgram(const QString& Program);

// One argument of a desktop entry's Exec key: enclosed in double quotes when it holds a reserved
// character, with the double quote, backquote, dollar and backslash escaped inside; "%" doubled.
// Not yet escaped as a string value.
QString QuoteExecArgument(const QString& Argument);
