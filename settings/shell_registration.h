// The viewer's verb on the shell's picture file types: an extension key (".gif") names a class
// ("gifFile"), whose "shell\<verb>" key holds the menu caption and whose "shell\<verb>\Command"
// key holds the command line.
//
// The viewer's own verb is recognised by its verb name in our key store, never by the program's
// file name, so a verb another program wrote is never taken for ours.
#pragma once

#include <vector>

#include <QString>

class TRegistry;

// One wanted verb.
struct TShellContexMenu {
    QString Extension;    // ".gif"
    QString Caption;      // "View with Pelo"
    QString Verb;         // "Pelo"
    QString DefaultClass; // "gifFile": the class when the extension has none yet
    QString Program;      // the executable's full path
    QString Parameters;   // "\"%1\""
};

// One verb of a class.
struct TExtensionShell {
    QString Caption;     // the display text, or the verb's name when that is empty
    QString Verb;        // the verb's key name
    QString DisplayText; // as stored
    int Kind = 0;        // 1..5 for New, Open, Print, PrintTo, Show; else 0
    QString Program;
    QString Parameters;
};

// What the inspector found of a key.
enum TKeyState { ksRead = 1, ksNoClass = 2, ksMissing = 3, ksUnreadable = 4 };

// Inspects one extension; short-lived, nothing is cached between inspectors.
class TExtensionItem {
public:
    TExtensionItem(TRegistry& Registry, const QString& Extension, bool FixedClass);

    void Refresh();
    void ReadVerbs();
    // Index of the verb named Verb (without regard to case), or -1.
    int FindOwnVerb(const QString& Verb);
    bool AddVerb(const QString& Verb, const QString& Caption, const QString& Parameters,
                 const QString& Program);
    bool WriteVerb(int Index);
    bool DeleteVerb(int Index);

    std::vector<TExtensionShell> Verbs;
    QString FileClass;
    bool FixedClass = false;
    QString Extension;
    int ExtensionState = ksMissing;
    int ClassState = ksMissing;

private:
    QString VerbKey(const QString& Verb) const;

    TRegistry& FRegistry;
};

enum TShellVerbMode { svmQuery = 0, svmRegister = 1, svmUnregister = 2 };

// Mode 0: whether the verb is registered; 1: registers (or updates) it; 2: unregisters it.
bool ManageShellVerb(TRegistry& Registry, int Mode, const TShellContexMenu& Menu, bool FixedClass);

// "New", "Open", "Print", "PrintTo", "Show" -> 1..5; else 0.
int VerbKind(const QString& Verb);
