#include "settings/shell_registration.h"

#include "platform/registry.h"

namespace {

QString ShellKey(const QString& FileClass) {
    return FileClass + QStringLiteral("\\shell");
}

} // namespace

int VerbKind(const QString& Verb) {
    static const char* const Kinds[] = {"New", "Open", "Print", "PrintTo", "Show"};
    for (int I = 0; I < 5; ++I)
        if (Verb.compare(QLatin1String(Kinds[I]), Qt::CaseInsensitive) == 0)
            return I + 1;
    return 0;
}

TExtensionItem::TExtensionItem(TRegistry& Registry, const QString& Ext, bool Fixed)
    : Extension(Ext), FRegistry(Registry) {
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
    if (!FRegistry.KeyExists(Extension)) {
        ExtensionState = ksMissing;
        return;
    }
    if (!FRegistry.CanReadKey(Extension)) {
        ExtensionState = ksUnreadable;
        return;
    }
    ExtensionState = ksRead;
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
    if (ExtensionState != ksRead || ClassState == ksNoClass)
        return;
    Verbs.clear();
    const QString Shell = ShellKey(FileClass);
    if (!FRegistry.KeyExists(Shell))
        return;
    for (const QString& Name : FRegistry.SubKeyNames(Shell)) {
        const QString Key = Shell + u'\\' + Name;
        const QString CommandKey = Key + QStringLiteral("\\Command");
        if (!FRegistry.CanReadKey(Key) || !FRegistry.CanReadKey(CommandKey))
            continue;
        TExtensionShell Verb;
        Verb.Verb = Name.trimmed();
        Verb.DisplayText = FRegistry.ReadDefault(Key);
        Verb.Caption = Verb.DisplayText.isEmpty() ? Name : Verb.DisplayText;
        SplitCommandLine(FRegistry.ReadDefault(CommandKey).trimmed(), Verb.Program,
                         Verb.Parameters);
        Verb.Kind = VerbKind(Name);
        Verbs.push_back(Verb);
    }
}

int TExtensionItem::FindOwnVerb(const QString& Verb) {
    ReadVerbs();
    for (size_t I = 0; I < Verbs.size(); ++I)
        if (Verbs[I].Verb.compare(Verb.trimmed(), Qt::CaseInsensitive) == 0)
            return static_cast<int>(I);
    return -1;
}

bool TExtensionItem::AddVerb(const QString& Verb, const QString& Caption, const QString& Parameters,
                             const QString& Program) {
    Refresh();
    if (ExtensionState == ksMissing || ClassState == ksNoClass) {
        const QString Class =
            FileClass.isEmpty() ? Extension.mid(1) + QStringLiteral("File") : FileClass;
        FRegistry.WriteDefault(Extension, Class);
        Refresh();
    }
    if (ExtensionState == ksMissing || ClassState == ksNoClass)
        return false;
    TExtensionShell Shell;
    Shell.Verb = Verb.trimmed();
    Shell.Caption = Caption.trimmed();
    Shell.DisplayText = Caption;
    Shell.Kind = VerbKind(Shell.Verb);
    Shell.Program = Program;
    Shell.Parameters = Parameters;
    Verbs.push_back(Shell);
    return WriteVerb(static_cast<int>(Verbs.size()) - 1);
}

bool TExtensionItem::WriteVerb(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Verbs.size()))
        return false;
    const TExtensionShell& Verb = Verbs[static_cast<size_t>(Index)];
    const QString Key = VerbKey(Verb.Verb);
    if (!FRegistry.WriteDefault(Key, Verb.DisplayText))
        return false;
    return FRegistry.WriteDefault(
        Key + QStringLiteral("\\Command"),
        (QuoteCommandLineProgram(Verb.Program) + u' ' + Verb.Parameters).trimmed());
}

bool TExtensionItem::DeleteVerb(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Verbs.size()))
        return false;
    const QString Key = VerbKey(Verbs[static_cast<size_t>(Index)].Verb);
    if (FRegistry.KeyExists(Key) && !FRegistry.DeleteKey(Key))
        return false;
    Verbs.erase(Verbs.begin() + Index);
    return true;
}

bool ManageShellVerb(TRegistry& Registry, int Mode, const TShellContexMenu& Menu, bool FixedClass) {
    TExtensionItem Item(Registry, Menu.Extension, FixedClass);
    if (Item.FileClass.isEmpty() && !FixedClass)
        Item.FileClass = Menu.DefaultClass;
    const int Index = Item.FindOwnVerb(Menu.Verb);
    switch (Mode) {
    case svmQuery:
        return Index != -1;
    case svmRegister: {
        if (Index == -1)
            return Item.AddVerb(Menu.Verb, Menu.Caption, Menu.Parameters, Menu.Program);
        TExtensionShell& Verb = Item.Verbs[static_cast<size_t>(Index)];
        // Paths differ by case on this system; the texts compare as the shell compares them.
        if (Verb.Program == Menu.Program &&
            Verb.Parameters.compare(Menu.Parameters, Qt::CaseInsensitive) == 0 &&
            Verb.Caption.compare(Menu.Caption, Qt::CaseInsensitive) == 0)
            return true;
        Verb.Program = Menu.Program;
        Verb.Parameters = Menu.Parameters;
        Verb.Caption = Menu.Caption;
        Verb.DisplayText = Menu.Caption;
        return Item.WriteVerb(Index);
    }
    case svmUnregister:
        return Index == -1 || Item.DeleteVerb(Index);
    default:
        return false;
    }
}
