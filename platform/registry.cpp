#include "platform/registry.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringConverter>

#include "platform/atomic_file_writer.h"
#include "platform/ini_file.h"

namespace {

const QString DefaultValue = QStringLiteral("@");
const QString DesktopIdPrefix = QStringLiteral("pelo-verb-");
const QString AddedAssociations = QStringLiteral("Added Associations");
// A mimeapps.list larger than this is not ours to rewrite.
constexpr qint64 MaxMimeAppsSize = 1024 * 1024;

QString NormalKey(const QString& Key) {
    return Key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool IsUnder(const QString& Name, const QString& Key) {
    return Name.size() > Key.size() && Name.startsWith(Key, Qt::CaseInsensitive) &&
           Name[Key.size()] == u'\\';
}

QString XdgFolder(const char* Variable, const QString& Fallback) {
    const QString Value = qEnvironmentVariable(Variable);
    return !Value.isEmpty() && QDir::isAbsolutePath(Value) ? Value : QDir::homePath() + Fallback;
}

// A string value of a desktop entry: backslashes and control characters escaped.
QString EscapeDesktopValue(const QString& Text) {
    QString Result;
    for (QChar C : Text) {
        switch (C.unicode()) {
        case u'\\':
            Result += QStringLiteral("\\\\");
            break;
        case u'\n':
            Result += QStringLiteral("\\n");
            break;
        case u'\t':
            Result += QStringLiteral("\\t");
            break;
        case u'\r':
            Result += QStringLiteral("\\r");
            break;
        default:
            Result += C;
        }
    }
    if (Result.startsWith(u' '))
        Result.replace(0, 1, QStringLiteral("\\s"));
    return Result;
}

// Every write is checked to its last byte: a write cut short by a full disk or a file-size limit
// fails and leaves the old file whole.
bool WriteWhole(const QString& FileName, const QByteArray& Content, TSymbolicLinkPolicy Links) {
    TAtomicWriteOptions Options;
    Options.SymbolicLinks = Links;
    return !WriteFileAtomically(FileName, Content, Options);
}

// The verbs the key file holds, one desktop entry each.
struct TVerbEntry {
    QString Caption;
    QString Program;
    QStringList MimeTypes; // for the entry's MimeType key
    QStringList Canonical; // the first type of each extension, for mimeapps.list
};

// One line of mimeapps.list, kept as its bytes so that every line we do not change is written
// back as it was, line break and blanks included.
struct TListLine {
    QByteArray Text;  // without the line break
    QByteArray Break; // "\n", "\r\n", or empty for a last line without one
    enum { Other, Group, Key } Kind = Other;
    QString Name;             // group or key
    qsizetype ValueStart = 0; // of a key: where the value starts in Text, just after "="

    // A key's value as written, blanks around the ids included.
    QString RawValue() const { return QString::fromUtf8(Text.mid(ValueStart)); }
    void SetRawValue(const QString& Value) { Text = Text.left(ValueStart) + Value.toUtf8(); }
    // The ids of a key's value, blanks trimmed, empty ones left out.
    QStringList Ids() const {
        QStringList Result;
        for (const QString& Id : RawValue().split(u';'))
            if (!Id.trimmed().isEmpty())
                Result += Id.trimmed();
        return Result;
    }
};

// The lines of mimeapps.list, inserted and removed so that taking away what was added gives back
// the very bytes there were, also at the end of a file without a final line break.
class TListLines {
public:
    std::vector<TListLine> Lines;
    QByteArray DefaultBreak = "\n";

    // Inserts Line before index At: it takes the line break of the line before it; when that
    // line had none (it was the file's last), it gets one and the new line none.
    void Insert(size_t At, TListLine Line) {
        if (At == 0) {
            Line.Break = DefaultBreak;
        } else if (TListLine& Before = Lines[At - 1]; Before.Break.isEmpty()) {
            Before.Break = DefaultBreak;
            Line.Break.clear();
        } else {
            Line.Break = Before.Break;
        }
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(At), std::move(Line));
    }
    // Removes the line at At; a last line hands its line break (or the lack of one) on to the
    // line before it, undoing what Insert did.
    void Erase(size_t At) {
        if (At + 1 == Lines.size() && At > 0)
            Lines[At - 1].Break = Lines[At].Break;
        Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(At));
    }
    QByteArray Content() const {
        QByteArray Result;
        for (const TListLine& Line : Lines)
            Result += Line.Text + Line.Break;
        return Result;
    }
};

} // namespace

// --- Folders ---

TXdgFolders TXdgFolders::FromEnvironment() {
    return {XdgFolder("XDG_CONFIG_HOME", QStringLiteral("/.config")),
            XdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"))};
}

std::unique_ptr<TRegistry> CreateFileTypeRegistry() {
    return std::make_unique<TFileTypeRegistry>(TXdgFolders::FromEnvironment());
}

// --- Command lines ---

void SplitCommandLine(const QString& Line, QString& Program, QString& Parameters) {
    Program.clear();
    Parameters.clear();
    const QString Text = Line;
    if (Text.isEmpty())
        return;
    // "/" is this system's folder delimiter, so it cannot begin the parameters as it does
    // where options are written with it; it counts as "\" does.
    const auto IsStop = [](QChar C) {
        return C == u'*' || C == u'<' || C == u'>' || C == u'?' || C == u'|';
    };
    qsizetype Pos = 0;
    if (Text.front() == u'"') {
        // Every character may be part of a file name here; a doubled quote stands for one.
        Pos = 1;
        while (Pos < Text.size()) {
            if (Text[Pos] == u'"') {
                if (Pos + 1 < Text.size() && Text[Pos + 1] == u'"') {
                    Program += u'"';
                    Pos += 2;
                    continue;
                }
                ++Pos;
                break;
            }
            Program += Text[Pos++];
        }
    } else {
        bool Dot = false;
        bool Folder = false;
        while (Pos < Text.size()) {
            const QChar C = Text[Pos];
            if (IsStop(C) || C == u'"')
                break;
            if (C == u' ' && (Dot || !Folder)) {
                ++Pos;
                break;
            }
            if (C == u'.')
                Dot = true;
            else if (C == u':' || C == u'\\' || C == u'/')
                Folder = true;
            Program += C;
            ++Pos;
        }
    }
    Program = Program.trimmed();
    Parameters = Text.mid(Pos).trimmed();
}

QString QuoteCommandLineProgram(const QString& Program) {
    static const QString Reserved = QStringLiteral(" \t\"*<>?|");
    bool NeedsQuotes = false;
    for (QChar C : Program)
        NeedsQuotes = NeedsQuotes || Reserved.contains(C);
    if (!NeedsQuotes)
        return Program;
    return u'"' + QString(Program).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString QuoteExecArgument(const QString& Argument) {
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool NeedsQuotes = Argument.isEmpty();
    for (QChar C : Argument)
        NeedsQuotes = NeedsQuotes || Reserved.contains(C);
    QString Result;
    if (NeedsQuotes) {
        Result += u'"';
        for (QChar C : Argument) {
            if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
                Result += u'\\';
            Result += C;
        }
        Result += u'"';
    } else {
        Result = Argument;
    }
    return Result.replace(u'%', QStringLiteral("%%"));
}

// --- The key store ---

TFileTypeRegistry::TFileTypeRegistry(const TXdgFolders& Folders) : FFolders(Folders) {}

TFileTypeRegistry::~TFileTypeRegistry() {
    if (FDirty)
        Flush();
}

QString TFileTypeRegistry::KeyFileName() const {
    return FFolders.ConfigHome + QStringLiteral("/pelo/file-types.ini");
}

QString TFileTypeRegistry::ApplicationsFolder() const {
    return FFolders.DataHome + QStringLiteral("/applications");
}

QString TFileTypeRegistry::MimeAppsFileName() const {
    return FFolders.ConfigHome + QStringLiteral("/mimeapps.list");
}

QString TFileTypeRegistry::DesktopId(const QString& Verb) {
    QString Name = Verb.toLower();
    for (QChar& C : Name)
        if (!((C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'_' || C == u'-'))
            C = u'_';
    return DesktopIdPrefix + Name + QStringLiteral(".desktop");
}

QStringList TFileTypeRegistry::MimeTypesOf(const QString& Extension) {
    static const std::map<QString, QStringList> Types{
        {QStringLiteral(".gif"), {QStringLiteral("image/gif")}},
        {QStringLiteral(".jpg"), {QStringLiteral("image/jpeg"), QStringLiteral("image/pjpeg")}},
        {QStringLiteral(".jpeg"), {QStringLiteral("image/jpeg"), QStringLiteral("image/pjpeg")}},
        {QStringLiteral(".bmp"),
         {QStringLiteral("image/bmp"), QStringLiteral("image/x-bmp"),
          QStringLiteral("image/x-ms-bmp")}},
        {QStringLiteral(".ico"),
         {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("image/x-icon"),
          QStringLiteral("image/ico")}},
        {QStringLiteral(".emf"),
         {QStringLiteral("image/emf"), QStringLiteral("image/x-emf"),
          QStringLiteral("application/x-emf")}},
        {QStringLiteral(".wmf"),
         {QStringLiteral("image/wmf"), QStringLiteral("image/x-wmf"),
          QStringLiteral("application/x-wmf"), QStringLiteral("application/x-msmetafile")}},
    };
    const auto Found = Types.find(Extension.toLower());
    return Found == Types.end() ? QStringList() : Found->second;
}

bool TFileTypeRegistry::KeyExists(const QString& Key) const {
    return TIniFile(KeyFileName()).ValueExists(NormalKey(Key), DefaultValue);
}

bool TFileTypeRegistry::CanReadKey(const QString& Key) const {
    return QFileInfo(KeyFileName()).isReadable() && KeyExists(Key);
}

void TFileTypeRegistry::DiscardOversizedKeyFile() {
    // Such a file reads as empty and refuses every write, so it holds nothing and would block
    // the registration for good: it is made again from nothing.
    const QFileInfo Info(KeyFileName());
    if (Info.isFile() && !Info.isSymLink() && Info.size() > TIniFile::MaxFileSize)
        QFile::remove(KeyFileName());
}

bool TFileTypeRegistry::CreateKey(const QString& Key) {
    DiscardOversizedKeyFile();
    TIniFile Keys(KeyFileName());
    Keys.SetCreateFolderOnWrite(true);
    const QStringList Parts = NormalKey(Key).split(u'\\', Qt::SkipEmptyParts);
    if (Parts.isEmpty())
        return false;
    QString Path;
    try {
        for (const QString& Part : Parts) {
            Path = Path.isEmpty() ? Part : Path + u'\\' + Part;
            if (!Keys.ValueExists(Path, DefaultValue)) {
                Keys.WriteString(Path, DefaultValue, QString());
                FDirty = true;
            }
        }
    } catch (const EIniFileException&) {
        return false;
    }
    return true;
}

QString TFileTypeRegistry::ReadDefault(const QString& Key) const {
    return TIniFile(KeyFileName()).ReadString(NormalKey(Key), DefaultValue, QString());
}

bool TFileTypeRegistry::WriteDefault(const QString& Key, const QString& Value) {
    // A longer value could not be read back whole.
    if (Value.size() > TIniFile::MaxStringLength)
        return false;
    if (!CreateKey(Key))
        return false;
    if (ReadDefault(Key) == Value)
        return true;
    TIniFile Keys(KeyFileName());
    try {
        Keys.WriteString(NormalKey(Key), DefaultValue, Value);
    } catch (const EIniFileException&) {
        return false;
    }
    FDirty = true;
    return true;
}

QStringList TFileTypeRegistry::SubKeyNames(const QString& Key) const {
    const QString Parent = NormalKey(Key);
    QStringList Names;
    for (const QString& Section : TIniFile(KeyFileName()).ReadSections()) {
        const QString Normal = NormalKey(Section);
        if (!IsUnder(Normal, Parent))
            continue;
        const QString Child = Normal.mid(Parent.size() + 1).section(u'\\', 0, 0);
        if (!Names.contains(Child, Qt::CaseInsensitive))
            Names.append(Child);
    }
    std::sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
    return Names;
}

bool TFileTypeRegistry::DeleteKey(const QString& Key) {
    const QString Target = NormalKey(Key);
    if (Target.isEmpty())
        return false;
    TIniFile Keys(KeyFileName());
    try {
        for (const QString& Section : Keys.ReadSections()) {
            const QString Normal = NormalKey(Section);
            if (Normal.compare(Target, Qt::CaseInsensitive) == 0 || IsUnder(Normal, Target)) {
                Keys.EraseSection(Section);
                FDirty = true;
            }
        }
    } catch (const EIniFileException&) {
        return false;
    }
    return !KeyExists(Target);
}

void TFileTypeRegistry::Flush() {
    FDirty = false;
    FProblem.clear();
    UpdateDesktop();
}

// --- The desktop mirror ---

struct TFileTypeRegistry::TMirror {
    TFileTypeRegistry& Registry;
    // What we added outside our key file: desktop ids, and the mimeapps.list lines and group we
    // created, so that removing takes away exactly those.
    TIniFile Record;

    explicit TMirror(TFileTypeRegistry& Owner)
        : Registry(Owner),
          Record(Owner.FFolders.ConfigHome + QStringLiteral("/pelo/desktop-entries.ini")) {
        Record.SetCreateFolderOnWrite(true);
    }

    // Every verb of every extension key, by desktop id.
    std::map<QString, TVerbEntry> WantedEntries() const {
        std::map<QString, TVerbEntry> Entries;
        TIniFile Keys(Registry.KeyFileName());
        for (const QString& Section : Keys.ReadSections()) {
            const QString Extension = NormalKey(Section);
            if (!Extension.startsWith(u'.') || Extension.contains(u'\\'))
                continue;
            const QStringList Types = MimeTypesOf(Extension);
            const QString Class = Registry.ReadDefault(Extension);
            if (Types.isEmpty() || Class.isEmpty())
                continue;
            const QString Shell = Class + QStringLiteral("\\shell");
            for (const QString& Verb : Registry.SubKeyNames(Shell)) {
                const QString VerbKey = Shell + u'\\' + Verb;
                const QString CommandKey = VerbKey + QStringLiteral("\\Command");
                if (!Registry.KeyExists(CommandKey))
                    continue;
                TVerbEntry& Entry = Entries[DesktopId(Verb)];
                if (Entry.Caption.isEmpty()) {
                    const QString Text = Registry.ReadDefault(VerbKey);
                    Entry.Caption = Text.isEmpty() ? Verb : Text;
                    QString Parameters;
                    SplitCommandLine(Registry.ReadDefault(CommandKey).trimmed(), Entry.Program,
                                     Parameters);
                }
                for (const QString& Type : Types)
                    if (!Entry.MimeTypes.contains(Type))
                        Entry.MimeTypes.append(Type);
                if (!Entry.Canonical.contains(Types.front()))
                    Entry.Canonical.append(Types.front());
            }
        }
        // An entry with no program cannot be started: it is not offered.
        std::erase_if(Entries, [](const auto& Item) { return Item.second.Program.isEmpty(); });
        return Entries;
    }

    static QByteArray DesktopFile(const TVerbEntry& Entry) {
        QString Text = QStringLiteral("[Desktop Entry]\nType=Application\n");
        Text += QStringLiteral("Name=") + EscapeDesktopValue(Entry.Caption) + u'\n';
        Text += QStringLiteral("Exec=") +
                EscapeDesktopValue(QuoteExecArgument(Entry.Program) + QStringLiteral(" %f")) +
                u'\n';
        Text += QStringLiteral("MimeType=") + Entry.MimeTypes.join(u';') + QStringLiteral(";\n");
        Text += QStringLiteral("NoDisplay=true\nTerminal=false\n");
        return Text.toUtf8();
    }

    // Writes and removes our desktop entries; true when the folder changed.
    bool UpdateEntries(const std::map<QString, TVerbEntry>& Wanted, QString& Problem) {
        const QString Folder = Registry.ApplicationsFolder();
        bool Changed = false;
        for (const auto& [Id, Entry] : Wanted) {
            const QString FileName = Folder + u'/' + Id;
            const QByteArray Content = DesktopFile(Entry);
            // A link planted at our entry's name is replaced, never written through.
            QFile Existing(FileName);
            if (!QFileInfo(FileName).isSymLink() && Existing.open(QIODevice::ReadOnly) &&
                Existing.read(64 * 1024) == Content)
                continue;
            Existing.close();
            // Recorded first: an entry on disk is always one we know to remove.
            try {
                Record.WriteBool(QStringLiteral("Entries"), Id, true);
            } catch (const EIniFileException& Error) {
                Problem = QString::fromStdString(Error.Message());
                continue;
            }
            if (!QDir().mkpath(Folder) ||
                !WriteWhole(FileName, Content, TSymbolicLinkPolicy::Replace)) {
                Problem = QStringLiteral("Unable to write to %1").arg(FileName);
                continue;
            }
            Changed = true;
        }
        for (const QString& Id : Record.ReadSection(QStringLiteral("Entries"))) {
            if (Wanted.count(Id) != 0)
                continue;
            const QString FileName = Folder + u'/' + Id;
            if (QFileInfo::exists(FileName)) {
                if (!QFile::remove(FileName)) {
                    Problem = QStringLiteral("Unable to remove %1").arg(FileName);
                    continue;
                }
                Changed = true;
            }
            try {
                Record.DeleteKey(QStringLiteral("Entries"), Id);
            } catch (const EIniFileException& Error) {
                Problem = QString::fromStdString(Error.Message());
            }
        }
        return Changed;
    }

    // Brings "Added Associations" in line with Wanted; leaves the file untouched (and says so)
    // when it cannot be parsed.
    void UpdateMimeApps(const std::map<QString, TVerbEntry>& Wanted, const QStringList& Known,
                        QString& Problem) {
        // Our ids: those wanted now and those recorded from earlier runs.
        std::set<QString> Ours(Known.begin(), Known.end());
        std::map<QString, std::set<QString>> WantedIds; // MIME type -> our ids wanted there
        for (const auto& [Id, Entry] : Wanted) {
            Ours.insert(Id);
            for (const QString& Type : Entry.Canonical)
                WantedIds[Type].insert(Id);
        }
        if (Ours.empty())
            return;

        const QString FileName = Registry.MimeAppsFileName();
        const QFileInfo Info(FileName);
        // A link to nothing may be a folder not mounted yet: the file it names is not ours to
        // create.
        if (Info.isSymLink() && !Info.exists()) {
            Problem = QStringLiteral("%1 is a link to a missing file; it was left unchanged.")
                          .arg(FileName);
            return;
        }
        QByteArray Content;
        if (Info.exists()) {
            QFile File(FileName);
            if (!Info.isFile() || Info.size() > MaxMimeAppsSize ||
                !File.open(QIODevice::ReadOnly)) {
                Problem =
                    QStringLiteral("%1 could not be read; it was left unchanged.").arg(FileName);
                return;
            }
            Content = File.readAll();
        }
        TListLines List;
        if (!Parse(Content, List)) {
            Problem =
                QStringLiteral("%1 could not be parsed; it was left unchanged.").arg(FileName);
            return;
        }
        std::vector<TListLine>& Lines = List.Lines;
        const QString RecordSection = QStringLiteral("MimeApps");
        const QString SeparatorPrefix = QStringLiteral("Separator.");

        // The first "Added Associations" group: its header and one past its last line.
        auto FindGroup = [&](size_t& Header, size_t& End) {
            for (size_t I = 0; I < Lines.size(); ++I) {
                if (Lines[I].Kind != TListLine::Group || Lines[I].Name != AddedAssociations)
                    continue;
                Header = I;
                End = I + 1;
                while (End < Lines.size() && Lines[End].Kind != TListLine::Group)
                    ++End;
                return true;
            }
            return false;
        };
        size_t Header = 0;
        size_t End = 0;
        bool HasGroup = FindGroup(Header, End);
        bool Changed = false;

        // Remove our ids where they are no longer wanted.
        QStringList UsedSeparators; // types whose ";" we added and now took away again
        if (HasGroup) {
            for (size_t I = End; I-- > Header + 1;) {
                TListLine& Line = Lines[I];
                if (Line.Kind != TListLine::Key)
                    continue;
                QStringList Pieces = Line.RawValue().split(u';');
                const qsizetype Before = Pieces.size();
                const auto Wants = WantedIds.find(Line.Name);
                Pieces.removeIf([&](const QString& Piece) {
                    const QString Id = Piece.trimmed();
                    return Ours.count(Id) != 0 &&
                           (Wants == WantedIds.end() || Wants->second.count(Id) == 0);
                });
                if (Pieces.size() == Before)
                    continue;
                Changed = true;
                QString Value = Pieces.join(u';');
                // The ";" we put after the user's last id when adding ours goes with it.
                if (Record.ReadBool(RecordSection, SeparatorPrefix + Line.Name, false) &&
                    Value.endsWith(u';')) {
                    Value.chop(1);
                    UsedSeparators += Line.Name;
                }
                const QString Key = QStringLiteral("Line.") + Line.Name;
                if (Value.trimmed().isEmpty() && Record.ReadBool(RecordSection, Key, false)) {
                    List.Erase(I);
                    --End;
                } else {
                    Line.SetRawValue(Value);
                }
            }
        }
        // Add our ids where they are wanted and missing.
        std::vector<std::pair<QString, QString>> CreatedLines;
        QStringList AddedSeparators;
        bool CreatedGroup = false;
        for (const auto& [Type, Ids] : WantedIds) {
            for (const QString& Id : Ids) {
                if (!HasGroup) {
                    TListLine Group;
                    Group.Kind = TListLine::Group;
                    Group.Name = AddedAssociations;
                    Group.Text = '[' + AddedAssociations.toUtf8() + ']';
                    List.Insert(Lines.size(), Group);
                    Header = Lines.size() - 1;
                    End = Lines.size();
                    HasGroup = true;
                    CreatedGroup = true;
                }
                size_t Found = End;
                for (size_t I = Header + 1; I < End; ++I)
                    if (Lines[I].Kind == TListLine::Key && Lines[I].Name == Type)
                        Found = I;
                if (Found == End) {
                    size_t After = Header;
                    for (size_t I = Header + 1; I < End; ++I)
                        if (Lines[I].Kind == TListLine::Key)
                            After = I;
                    TListLine Line;
                    Line.Kind = TListLine::Key;
                    Line.Name = Type;
                    Line.Text = (Type + u'=').toUtf8();
                    Line.ValueStart = Line.Text.size();
                    Line.SetRawValue(Id + u';');
                    List.Insert(After + 1, Line);
                    ++End;
                    CreatedLines.emplace_back(Type, Id);
                    Changed = true;
                    continue;
                }
                TListLine& Line = Lines[Found];
                if (Line.Ids().contains(Id))
                    continue;
                QString Value = Line.RawValue();
                const QString Trimmed = Value.trimmed();
                if (!Trimmed.isEmpty() && !Trimmed.endsWith(u';')) {
                    Value += u';';
                    AddedSeparators += Type;
                }
                Line.SetRawValue(Value + Id + u';');
                Changed = true;
            }
        }
        // A group we created and emptied goes too.
        if (HasGroup && !CreatedGroup &&
            Record.ReadBool(RecordSection, QStringLiteral("Group"), false)) {
            bool Empty = true;
            for (size_t I = Header + 1; I < End; ++I)
                Empty = Empty && Lines[I].Kind != TListLine::Key;
            if (Empty) {
                List.Erase(Header);
                Changed = true;
            }
        }
        if (!Changed)
            return;

        try {
            // Recorded before the file changes, so that a failure leaves nothing unrecorded.
            if (CreatedGroup)
                Record.WriteBool(RecordSection, QStringLiteral("Group"), true);
            for (const auto& [Type, Id] : CreatedLines)
                Record.WriteBool(RecordSection, QStringLiteral("Line.") + Type, true);
            for (const QString& Type : AddedSeparators)
                Record.WriteBool(RecordSection, SeparatorPrefix + Type, true);
            if (!Info.exists())
                Record.WriteBool(RecordSection, QStringLiteral("File"), true);
        } catch (const EIniFileException& Error) {
            Problem = QString::fromStdString(Error.Message());
            return;
        }
        const bool RemoveFile = !Info.isSymLink() &&
                                Record.ReadBool(RecordSection, QStringLiteral("File"), false) &&
                                Lines.empty();
        // A link stays a link: the user keeps the file elsewhere on purpose.
        if (RemoveFile ? !QFile::remove(FileName)
                       : !(QDir().mkpath(Info.absolutePath()) &&
                           WriteWhole(FileName, List.Content(),
                                      TSymbolicLinkPolicy::FollowToExistingFile))) {
            Problem = QStringLiteral("Unable to write to %1").arg(FileName);
            return;
        }
        // Forget what is gone.
        try {
            for (const QString& Type : UsedSeparators)
                Record.DeleteKey(RecordSection, SeparatorPrefix + Type);
            for (const QString& Key : Record.ReadSection(RecordSection)) {
                if (!Key.startsWith(QStringLiteral("Line."), Qt::CaseInsensitive))
                    continue;
                const QString Type = Key.mid(5);
                bool Present = false;
                for (const TListLine& Line : Lines)
                    Present = Present || (Line.Kind == TListLine::Key && Line.Name == Type);
                if (!Present)
                    Record.DeleteKey(RecordSection, Key);
            }
            bool GroupPresent = false;
            for (const TListLine& Line : Lines)
                GroupPresent = GroupPresent ||
                               (Line.Kind == TListLine::Group && Line.Name == AddedAssociations);
            if (!GroupPresent)
                Record.DeleteKey(RecordSection, QStringLiteral("Group"));
            if (RemoveFile)
                Record.DeleteKey(RecordSection, QStringLiteral("File"));
        } catch (const EIniFileException& Error) {
            Problem = QString::fromStdString(Error.Message());
        }
    }

    // Lines of a key file: blank lines, "#" comments, "[group]" headers and "key=value" lines,
    // in UTF-8. Anything else means the file is not one we understand.
    static bool Parse(const QByteArray& Content, TListLines& List) {
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString Text = Decoder.decode(Content);
        if (Decoder.hasError() || Content.contains('\0'))
            return false;
        qsizetype Pos = 0;
        bool BreakChosen = false;
        while (Pos < Content.size()) {
            const qsizetype NewLine = Content.indexOf('\n', Pos);
            const qsizetype Stop = NewLine < 0 ? Content.size() : NewLine;
            TListLine Line;
            Line.Text = Content.mid(Pos, Stop - Pos);
            if (NewLine >= 0) {
                Line.Break = "\n";
                if (Line.Text.endsWith('\r')) {
                    Line.Text.chop(1);
                    Line.Break = "\r\n";
                }
                // New lines take the file's first line break.
                if (!BreakChosen)
                    List.DefaultBreak = Line.Break;
                BreakChosen = true;
            }
            Pos = NewLine < 0 ? Content.size() : NewLine + 1;
            const QString Decoded = QString::fromUtf8(Line.Text).trimmed();
            if (Decoded.isEmpty() || Decoded.startsWith(u'#')) {
                Line.Kind = TListLine::Other;
            } else if (Decoded.startsWith(u'[')) {
                if (!Decoded.endsWith(u']'))
                    return false;
                Line.Kind = TListLine::Group;
                Line.Name = Decoded.mid(1, Decoded.size() - 2);
            } else if (const qsizetype Equals = Line.Text.indexOf('=');
                       Equals > 0 &&
                       !QString::fromUtf8(Line.Text.first(Equals)).trimmed().isEmpty()) {
                Line.Kind = TListLine::Key;
                Line.Name = QString::fromUtf8(Line.Text.first(Equals)).trimmed();
                Line.ValueStart = Equals + 1;
            } else {
                return false;
            }
            List.Lines.push_back(std::move(Line));
        }
        return true;
    }
};

void TFileTypeRegistry::UpdateDesktop() {
    TMirror Mirror(*this);
    // What a write killed half-way left beside our files.
    for (const QString& FileName : {KeyFileName(), Mirror.Record.FileName(), MimeAppsFileName()})
        RemoveStaleTemporaries(FileName);
    const std::map<QString, TVerbEntry> Wanted = Mirror.WantedEntries();
    // The ids known before the entries are brought up to date, which forgets removed ones.
    const QStringList Known = Mirror.Record.ReadSection(QStringLiteral("Entries"));
    for (const QString& Id : Known)
        RemoveStaleTemporaries(ApplicationsFolder() + u'/' + Id);
    QString Problem;
    const bool EntriesChanged = Mirror.UpdateEntries(Wanted, Problem);
    Mirror.UpdateMimeApps(Wanted, Known, Problem);
    FProblem = Problem;
    if (!EntriesChanged)
        return;
    // The desktop's cache of which entries open which types; the tool may be absent.
    const QString Tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (Tool.isEmpty())
        return;
    QProcess Process;
    Process.start(Tool, {ApplicationsFolder()});
    if (!Process.waitForFinished(10000)) {
        Process.kill();
        Process.waitForFinished(1000);
    }
}
