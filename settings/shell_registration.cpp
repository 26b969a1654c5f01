/*
 * Reads and writes one shell verb under a picture extension's class through TRegistry.
 * TExtensionItem resolves the extension to its class in Refresh, lists the class's verbs in
 * ReadVerbs, and writes or removes one verb by its index in Verbs. ManageShellVerb builds a fresh
 * item for each call, finds the wanted verb by name, and queries, registers or unregisters it.
 */
#include "settings/shell_registration.h"

#include "platform/registry.h"

namespace {

QString ShellKey(const QString& FileClass) {
    return FileClass + QStringLiteral("\\shell");
}

} // namespace

// The result is the position in this list plus one, so "Print" gives 3 and "PrintTo" gives 4. The
// whole name must match, in any case.
int VerbKind(const QString& Verb) {
    static const char* const kinds[] = {"New", "Open", "Print", "PrintTo", "Show"};
    for (int i = 0; i < 5; ++i)
        if (Verb.compare(QLatin1String(kinds[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

TExtensionItem::TExtensionItem(TRegistry& Registry, const QString& Ext, bool Fixed)
    : Extension(Ext), FRegistry(Registry) {
    // For "*", "Directory" and "Drive" the key itself is the class, so there is no
    // extension-to-class step.
    FixedClass = Fixed || Ext == QLatin1String("*") ||
                 Ext.compare(QLatin1String("Directory"), Qt::CaseInsensitive) == 0 ||
                 Ext.compare(QLatin1String("Drive"), Qt::CaseInsensitive) == 0;
    if (FixedClass)
        FileClass = Ext;
    if (!Ext.isEmpty())
        Refresh();
}

QString TExtensionItem::VerbKey(const QString& Verb) const {
    return ShellKey(FileClass) + u'\\' + Verb;
}

void TExtensionItem::Refresh() {
    // Each early return leaves ClassState as it was, so ClassState means something only when
    // ExtensionState is ksRead.
    if (!FRegistry.KeyExists(Extension)) {
        ExtensionState = ksMissing;
        return;
    }
    if (!FRegistry.CanReadKey(Extension)) {
        ExtensionState = ksUnreadable;
        return;
    }
    ExtensionState = ksRead;
    // A fixed class keeps its name. Otherwise the extension key's default value names the class,
    // and that value is reread on every Refresh.
    if (!FixedClass)
        FileClass = FRegistry.ReadDefault(Extension);
    if (FileClass.isEmpty())
        ClassState = ksNoClass;
    else if (!FRegistry.KeyExists(FileClass))
        ClassState = ksMissing;
    else if (!FRegistry.CanReadKey(FileClass))
        ClassState = ksUnreadable;
    else
        ClassState = ksRead;
}

void TExtensionItem::ReadVerbs() {
    // Returns before clearing, so Verbs keeps its old contents when the extension cannot be read
    // or names no class.
    if (ExtensionState != ksRead || ClassState == ksNoClass)
        return;
    Verbs.clear();
    const QString shell = ShellKey(FileClass);
    if (!FRegistry.KeyExists(shell))
        return;
    for (const QString& name : FRegistry.SubKeyNames(shell)) {
        const QString key = shell + u'\\' + name;
        const QString commandKey = key + QStringLiteral("\\Command");
        // A verb whose key or Command key cannot be read is left out of Verbs, so FindOwnVerb
        // reports it as absent.
        if (!FRegistry.CanReadKey(key) || !FRegistry.CanReadKey(commandKey))
            continue;
        TExtensionShell verb;
        verb.Verb = name.trimmed();
        verb.DisplayText = FRegistry.ReadDefault(key);
        verb.Caption = verb.DisplayText.isEmpty() ? name : verb.DisplayText;
        SplitCommandLine(FRegistry.ReadDefault(commandKey).trimmed(), verb.Program,
                         verb.Parameters);
        verb.Kind = VerbKind(name);
        Verbs.push_back(verb);
    }
}

int TExtensionItem::FindOwnVerb(const QString& Verb) {
    ReadVerbs();
    for (size_t i = 0; i < Verbs.size(); ++i)
        if (Verbs[i].Verb.compare(Verb.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool TExtensionItem::AddVerb(const QString& Verb, const QString& Caption, const QString& Parameters,
                             const QString& Program) {
    Refresh();
    if (ExtensionState == ksMissing || ClassState == ksNoClass) {
        // Writes a class name into the extension. It uses FileClass if it is still set after
        // Refresh; otherwise it takes the extension without its first character plus "File", so
        // ".png" gives "pngFile".
        const QString className =
            FileClass.isEmpty() ? Extension.mid(1) + QStringLiteral("File") : FileClass;
        FRegistry.WriteDefault(Extension, className);
        Refresh();
    }
    if (ExtensionState == ksMissing || ClassState == ksNoClass)
        return false;
    TExtensionShell shell;
    shell.Verb = Verb.trimmed();
    shell.Caption = Caption.trimmed();
    shell.DisplayText = Caption;
    shell.Kind = VerbKind(shell.Verb);
    shell.Program = Program;
    shell.Parameters = Parameters;
    Verbs.push_back(shell);
    return WriteVerb(static_cast<int>(Verbs.size()) - 1);
}

bool TExtensionItem::WriteVerb(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Verbs.size()))
        return false;
    const TExtensionShell& verb = Verbs[static_cast<size_t>(Index)];
    const QString key = VerbKey(verb.Verb);
    if (!FRegistry.WriteDefault(key, verb.DisplayText))
        return false;
    // Program and parameters are joined with one blank and then trimmed, so empty Parameters leave
    // no trailing blank.
    return FRegistry.WriteDefault(
        key + QStringLiteral("\\Command"),
        (QuoteCommandLineProgram(verb.Program) + u' ' + verb.Parameters).trimmed());
}

bool TExtensionItem::DeleteVerb(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Verbs.size()))
        return false;
    const QString key = VerbKey(Verbs[static_cast<size_t>(Index)].Verb);
    // A verb whose key is already gone is still removed from Verbs, and the call counts as a
    // success.
    if (FRegistry.KeyExists(key) && !FRegistry.DeleteKey(key))
        return false;
    Verbs.erase(Verbs.begin() + Index);
    return true;
}

bool ManageShellVerb(TRegistry& Registry, int Mode, const TShellContexMenu& Menu, bool FixedClass) {
    TExtensionItem item(Registry, Menu.Extension, FixedClass);
    // DefaultClass reaches AddVerb only when the extension key is missing, because Refresh then
    // leaves FileClass alone. If the extension exists but names no class, AddVerb's Refresh
    // rereads FileClass as empty, and the class is named from the extension instead.
    if (item.FileClass.isEmpty() && !FixedClass)
        item.FileClass = Menu.DefaultClass;
    const int index = item.FindOwnVerb(Menu.Verb);
    switch (Mode) {
    case svmQuery:
        return index != -1;
    case svmRegister: {
        if (index == -1)
            return item.AddVerb(Menu.Verb, Menu.Caption, Menu.Parameters, Menu.Program);
        // An existing verb is rewritten only when its program, parameters or caption differ. A
        // match returns true without touching the registry.
        TExtensionShell& verb = item.Verbs[static_cast<size_t>(index)];
        // Paths differ by case on this system; the texts compare as the shell compares them.
        if (verb.Program == Menu.Program &&
            verb.Parameters.compare(Menu.Parameters, Qt::CaseInsensitive) == 0 &&
            verb.Caption.compare(Menu.Caption, Qt::CaseInsensitive) == 0)
            return true;
        verb.Program = Menu.Program;
        verb.Parameters = Menu.Parameters;
        verb.Caption = Menu.Caption;
        verb.DisplayText = Menu.Caption;
        return item.WriteVerb(index);
    }
    case svmUnregister:
        // A verb that is already absent counts as unregistered.
        return index == -1 || item.DeleteVerb(index);
    default:
        return false;
    }
}
