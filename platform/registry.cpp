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
    const QString value = qEnvironmentVariable(Variable);
    return !value.isEmpty() && QDir::isAbsolutePath(value) ? value : QDir::homePath() + Fallback;
}

// A string value of a desktop entry: backslashes and control characters escaped.
QString EscapeDesktopValue(const QString& Text) {
    QString result;
    for (QChar c : Text) {
        switch (c.unicode()) {
        case u'\\':
            result += QStringLiteral("\\\\");
            break;
        case u'\n':
            result += QStringLiteral("\\n");
            break;
        case u'\t':
            result += QStringLiteral("\\t");
            break;
        case u'\r':
            result += QStringLiteral("\\r");
            break;
        default:
            result += c;
        }
    }
    if (result.startsWith(u' '))
        result.replace(0, 1, QStringLiteral("\\s"));
    return result;
}

// Every write is checked to its last byte: a write cut short by a full disk or a file-size limit
// fails and leaves the old file whole.
bool WriteWhole(const QString& FileName, const QByteArray& Content, TSymbolicLinkPolicy Links) {
    TAtomicWriteOptions options;
    options.SymbolicLinks = Links;
    return !WriteFileAtomically(FileName, Content, options);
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
        QStringList result;
        for (const QString& id : RawValue().split(u';'))
            if (!id.trimmed().isEmpty())
                result += id.trimmed();
        return result;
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
        } else if (TListLine& before = Lines[At - 1]; before.Break.isEmpty()) {
            before.Break = DefaultBreak;
            Line.Break.clear();
        } else {
            Line.Break = before.Break;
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
        QByteArray result;
        for (const TListLine& line : Lines)
            result += line.Text + line.Break;
        return result;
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
    const QString& text = Line;
    if (text.isEmpty())
        return;
    // "/" is this system's folder delimiter, so it cannot begin the parameters as it does
    // where options are written with it; it counts as "\" does.
    const auto isStop = [](QChar C) {
        return C == u'*' || C == u'<' || C == u'>' || C == u'?' || C == u'|';
    };
    qsizetype pos = 0;
    if (text.front() == u'"') {
        // Every character may be part of a file name here; a doubled quote stands for one.
        pos = 1;
        while (pos < text.size()) {
            if (text[pos] == u'"') {
                if (pos + 1 < text.size() && text[pos + 1] == u'"') {
                    Program += u'"';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            Program += text[pos++];
        }
    } else {
        bool dot = false;
        bool folder = false;
        while (pos < text.size()) {
            const QChar c = text[pos];
            if (isStop(c) || c == u'"')
                break;
            if (c == u' ' && (dot || !folder)) {
                ++pos;
                break;
            }
            if (c == u'.')
                dot = true;
            else if (c == u':' || c == u'\\' || c == u'/')
                folder = true;
            Program += c;
            ++pos;
        }
    }
    Program = Program.trimmed();
    Parameters = text.mid(pos).trimmed();
}

QString QuoteCommandLineProgram(const QString& Program) {
    static const QString reserved = QStringLiteral(" \t\"*<>?|");
    bool needsQuotes = false;
    for (QChar c : Program)
        needsQuotes = needsQuotes || reserved.contains(c);
    if (!needsQuotes)
        return Program;
    return u'"' + QString(Program).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString QuoteExecArgument(const QString& Argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = Argument.isEmpty();
    for (QChar c : Argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString result;
    if (needsQuotes) {
        result += u'"';
        for (QChar c : Argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                result += u'\\';
            result += c;
        }
        result += u'"';
    } else {
        result = Argument;
    }
    return result.replace(u'%', QStringLiteral("%%"));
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
    QString name = Verb.toLower();
    for (QChar& c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'))
            c = u'_';
    return DesktopIdPrefix + name + QStringLiteral(".desktop");
}

QStringList TFileTypeRegistry::MimeTypesOf(const QString& Extension) {
    static const std::map<QString, QStringList> types{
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
        {QStringLiteral(".png"), {QStringLiteral("image/png")}},
        {QStringLiteral(".webp"), {QStringLiteral("image/webp")}},
        {QStringLiteral(".tif"), {QStringLiteral("image/tiff")}},
        {QStringLiteral(".tiff"), {QStringLiteral("image/tiff")}},
        {QStringLiteral(".tga"),
         {QStringLiteral("image/x-tga"), QStringLiteral("image/x-targa"),
          QStringLiteral("image/x-icb")}},
        {QStringLiteral(".svg"), {QStringLiteral("image/svg+xml")}},
        {QStringLiteral(".svgz"), {QStringLiteral("image/svg+xml-compressed")}},
        {QStringLiteral(".pbm"), {QStringLiteral("image/x-portable-bitmap")}},
        {QStringLiteral(".pgm"), {QStringLiteral("image/x-portable-graymap")}},
        {QStringLiteral(".ppm"), {QStringLiteral("image/x-portable-pixmap")}},
        {QStringLiteral(".pnm"), {QStringLiteral("image/x-portable-anymap")}},
        {QStringLiteral(".xpm"), {QStringLiteral("image/x-xpixmap")}},
        {QStringLiteral(".xbm"), {QStringLiteral("image/x-xbitmap")}},
        {QStringLiteral(".icns"), {QStringLiteral("image/x-icns")}},
        {QStringLiteral(".wbmp"), {QStringLiteral("image/vnd.wap.wbmp")}},
    };
    const auto found = types.find(Extension.toLower());
    return found == types.end() ? QStringList() : found->second;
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
    const QFileInfo info(KeyFileName());
    if (info.isFile() && !info.isSymLink() && info.size() > TIniFile::MaxFileSize)
        QFile::remove(KeyFileName());
}

bool TFileTypeRegistry::CreateKey(const QString& Key) {
    DiscardOversizedKeyFile();
    TIniFile keys(KeyFileName());
    keys.SetCreateFolderOnWrite(true);
    const QStringList parts = NormalKey(Key).split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    QString path;
    try {
        for (const QString& part : parts) {
            path = path.isEmpty() ? part : path + u'\\' + part;
            if (!keys.ValueExists(path, DefaultValue)) {
                keys.WriteString(path, DefaultValue, QString());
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
    TIniFile keys(KeyFileName());
    try {
        keys.WriteString(NormalKey(Key), DefaultValue, Value);
    } catch (const EIniFileException&) {
        return false;
    }
    FDirty = true;
    return true;
}

QStringList TFileTypeRegistry::SubKeyNames(const QString& Key) const {
    const QString parent = NormalKey(Key);
    QStringList names;
    for (const QString& section : TIniFile(KeyFileName()).ReadSections()) {
        const QString normal = NormalKey(section);
        if (!IsUnder(normal, parent))
            continue;
        const QString child = normal.mid(parent.size() + 1).section(u'\\', 0, 0);
        if (!names.contains(child, Qt::CaseInsensitive))
            names.append(child);
    }
    std::sort(names.begin(), names.end(), [](const QString& A, const QString& B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
    return names;
}

bool TFileTypeRegistry::DeleteKey(const QString& Key) {
    const QString target = NormalKey(Key);
    if (target.isEmpty())
        return false;
    TIniFile keys(KeyFileName());
    try {
        for (const QString& section : keys.ReadSections()) {
            const QString normal = NormalKey(section);
            if (normal.compare(target, Qt::CaseInsensitive) == 0 || IsUnder(normal, target)) {
                keys.EraseSection(section);
                FDirty = true;
            }
        }
    } catch (const EIniFileException&) {
        return false;
    }
    return !KeyExists(target);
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
        std::map<QString, TVerbEntry> entries;
        TIniFile keys(Registry.KeyFileName());
        for (const QString& section : keys.ReadSections()) {
            const QString extension = NormalKey(section);
            if (!extension.startsWith(u'.') || extension.contains(u'\\'))
                continue;
            const QStringList types = MimeTypesOf(extension);
            const QString className = Registry.ReadDefault(extension);
            if (types.isEmpty() || className.isEmpty())
                continue;
            const QString shell = className + QStringLiteral("\\shell");
            for (const QString& verb : Registry.SubKeyNames(shell)) {
                const QString verbKey = shell + u'\\' + verb;
                const QString commandKey = verbKey + QStringLiteral("\\Command");
                if (!Registry.KeyExists(commandKey))
                    continue;
                TVerbEntry& entry = entries[DesktopId(verb)];
                if (entry.Caption.isEmpty()) {
                    const QString text = Registry.ReadDefault(verbKey);
                    entry.Caption = text.isEmpty() ? verb : text;
                    QString parameters;
                    SplitCommandLine(Registry.ReadDefault(commandKey).trimmed(), entry.Program,
                                     parameters);
                }
                for (const QString& type : types)
                    if (!entry.MimeTypes.contains(type))
                        entry.MimeTypes.append(type);
                if (!entry.Canonical.contains(types.front()))
                    entry.Canonical.append(types.front());
            }
        }
        // An entry with no program cannot be started: it is not offered.
        std::erase_if(entries, [](const auto& Item) { return Item.second.Program.isEmpty(); });
        return entries;
    }

    static QByteArray DesktopFile(const TVerbEntry& Entry) {
        QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
        text += QStringLiteral("Name=") + EscapeDesktopValue(Entry.Caption) + u'\n';
        text += QStringLiteral("Exec=") +
                EscapeDesktopValue(QuoteExecArgument(Entry.Program) + QStringLiteral(" %f")) +
                u'\n';
        text += QStringLiteral("MimeType=") + Entry.MimeTypes.join(u';') + QStringLiteral(";\n");
        text += QStringLiteral("NoDisplay=true\nTerminal=false\n");
        return text.toUtf8();
    }

    // Writes and removes our desktop entries; true when the folder changed.
    bool UpdateEntries(const std::map<QString, TVerbEntry>& Wanted, QString& Problem) {
        const QString folder = Registry.ApplicationsFolder();
        bool changed = false;
        for (const auto& [Id, Entry] : Wanted) {
            const QString fileName = folder + u'/' + Id;
            const QByteArray content = DesktopFile(Entry);
            // A link planted at our entry's name is replaced, never written through.
            QFile existing(fileName);
            if (!QFileInfo(fileName).isSymLink() && existing.open(QIODevice::ReadOnly) &&
                existing.read(64 * 1024) == content)
                continue;
            existing.close();
            // Recorded first: an entry on disk is always one we know to remove.
            try {
                Record.WriteBool(QStringLiteral("Entries"), Id, true);
            } catch (const EIniFileException& error) {
                Problem = QString::fromStdString(error.Message());
                continue;
            }
            if (!QDir().mkpath(folder) ||
                !WriteWhole(fileName, content, TSymbolicLinkPolicy::Replace)) {
                Problem = QStringLiteral("Unable to write to %1").arg(fileName);
                continue;
            }
            changed = true;
        }
        for (const QString& id : Record.ReadSection(QStringLiteral("Entries"))) {
            if (Wanted.count(id) != 0)
                continue;
            const QString fileName = folder + u'/' + id;
            if (QFileInfo::exists(fileName)) {
                if (!QFile::remove(fileName)) {
                    Problem = QStringLiteral("Unable to remove %1").arg(fileName);
                    continue;
                }
                changed = true;
            }
            try {
                Record.DeleteKey(QStringLiteral("Entries"), id);
            } catch (const EIniFileException& error) {
                Problem = QString::fromStdString(error.Message());
            }
        }
        return changed;
    }

    // Brings "Added Associations" in line with Wanted; leaves the file untouched (and says so)
    // when it cannot be parsed.
    void UpdateMimeApps(const std::map<QString, TVerbEntry>& Wanted, const QStringList& Known,
                        QString& Problem) {
        // Our ids: those wanted now and those recorded from earlier runs.
        std::set<QString> Ours(Known.begin(), Known.end());
        std::map<QString, std::set<QString>> wantedIds; // MIME type -> our ids wanted there
        for (const auto& [Id, Entry] : Wanted) {
            Ours.insert(Id);
            for (const QString& type : Entry.Canonical)
                wantedIds[type].insert(Id);
        }
        if (Ours.empty())
            return;

        const QString fileName = Registry.MimeAppsFileName();
        const QFileInfo info(fileName);
        // A link to nothing may be a folder not mounted yet: the file it names is not ours to
        // create.
        if (info.isSymLink() && !info.exists()) {
            Problem = QStringLiteral("%1 is a link to a missing file; it was left unchanged.")
                          .arg(fileName);
            return;
        }
        QByteArray content;
        if (info.exists()) {
            QFile file(fileName);
            if (!info.isFile() || info.size() > MaxMimeAppsSize ||
                !file.open(QIODevice::ReadOnly)) {
                Problem =
                    QStringLiteral("%1 could not be read; it was left unchanged.").arg(fileName);
                return;
            }
            content = file.readAll();
        }
        TListLines list;
        if (!Parse(content, list)) {
            Problem =
                QStringLiteral("%1 could not be parsed; it was left unchanged.").arg(fileName);
            return;
        }
        std::vector<TListLine>& lines = list.Lines;
        const QString recordSection = QStringLiteral("MimeApps");
        const QString separatorPrefix = QStringLiteral("Separator.");

        // The first "Added Associations" group: its header and one past its last line.
        auto findGroup = [&](size_t& Header, size_t& End) {
            for (size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].Kind != TListLine::Group || lines[i].Name != AddedAssociations)
                    continue;
                Header = i;
                End = i + 1;
                while (End < lines.size() && lines[End].Kind != TListLine::Group)
                    ++End;
                return true;
            }
            return false;
        };
        size_t header = 0;
        size_t end = 0;
        bool hasGroup = findGroup(header, end);
        bool changed = false;

        // Remove our ids where they are no longer wanted.
        QStringList usedSeparators; // types whose ";" we added and now took away again
        if (hasGroup) {
            for (size_t i = end; i-- > header + 1;) {
                TListLine& line = lines[i];
                if (line.Kind != TListLine::Key)
                    continue;
                QStringList pieces = line.RawValue().split(u';');
                const qsizetype before = pieces.size();
                const auto Wants = wantedIds.find(line.Name);
                pieces.removeIf([&](const QString& Piece) {
                    const QString id = Piece.trimmed();
                    return Ours.count(id) != 0 &&
                           (Wants == wantedIds.end() || Wants->second.count(id) == 0);
                });
                if (pieces.size() == before)
                    continue;
                changed = true;
                QString value = pieces.join(u';');
                // The ";" we put after the user's last id when adding ours goes with it.
                if (Record.ReadBool(recordSection, separatorPrefix + line.Name, false) &&
                    value.endsWith(u';')) {
                    value.chop(1);
                    usedSeparators += line.Name;
                }
                const QString key = QStringLiteral("Line.") + line.Name;
                if (value.trimmed().isEmpty() && Record.ReadBool(recordSection, key, false)) {
                    list.Erase(i);
                    --end;
                } else {
                    line.SetRawValue(value);
                }
            }
        }
        // Add our ids where they are wanted and missing.
        std::vector<std::pair<QString, QString>> createdLines;
        QStringList addedSeparators;
        bool createdGroup = false;
        for (const auto& [Type, Ids] : wantedIds) {
            for (const QString& id : Ids) {
                if (!hasGroup) {
                    TListLine group;
                    group.Kind = TListLine::Group;
                    group.Name = AddedAssociations;
                    group.Text = '[' + AddedAssociations.toUtf8() + ']';
                    list.Insert(lines.size(), group);
                    header = lines.size() - 1;
                    end = lines.size();
                    hasGroup = true;
                    createdGroup = true;
                }
                size_t found = end;
                for (size_t i = header + 1; i < end; ++i)
                    if (lines[i].Kind == TListLine::Key && lines[i].Name == Type)
                        found = i;
                if (found == end) {
                    size_t after = header;
                    for (size_t i = header + 1; i < end; ++i)
                        if (lines[i].Kind == TListLine::Key)
                            after = i;
                    TListLine line;
                    line.Kind = TListLine::Key;
                    line.Name = Type;
                    line.Text = (Type + u'=').toUtf8();
                    line.ValueStart = line.Text.size();
                    line.SetRawValue(id + u';');
                    list.Insert(after + 1, line);
                    ++end;
                    createdLines.emplace_back(Type, id);
                    changed = true;
                    continue;
                }
                TListLine& line = lines[found];
                if (line.Ids().contains(id))
                    continue;
                QString value = line.RawValue();
                const QString trimmed = value.trimmed();
                if (!trimmed.isEmpty() && !trimmed.endsWith(u';')) {
                    value += u';';
                    addedSeparators += Type;
                }
                line.SetRawValue(value + id + u';');
                changed = true;
            }
        }
        // A group we created and emptied goes too.
        if (hasGroup && !createdGroup &&
            Record.ReadBool(recordSection, QStringLiteral("Group"), false)) {
            bool empty = true;
            for (size_t i = header + 1; i < end; ++i)
                empty = empty && lines[i].Kind != TListLine::Key;
            if (empty) {
                list.Erase(header);
                changed = true;
            }
        }
        if (!changed)
            return;

        try {
            // Recorded before the file changes, so that a failure leaves nothing unrecorded.
            if (createdGroup)
                Record.WriteBool(recordSection, QStringLiteral("Group"), true);
            for (const auto& [Type, Id] : createdLines)
                Record.WriteBool(recordSection, QStringLiteral("Line.") + Type, true);
            for (const QString& type : addedSeparators)
                Record.WriteBool(recordSection, separatorPrefix + type, true);
            if (!info.exists())
                Record.WriteBool(recordSection, QStringLiteral("File"), true);
        } catch (const EIniFileException& error) {
            Problem = QString::fromStdString(error.Message());
            return;
        }
        const bool removeFile = !info.isSymLink() &&
                                Record.ReadBool(recordSection, QStringLiteral("File"), false) &&
                                lines.empty();
        // A link stays a link: the user keeps the file elsewhere on purpose.
        if (removeFile ? !QFile::remove(fileName)
                       : !(QDir().mkpath(info.absolutePath()) &&
                           WriteWhole(fileName, list.Content(),
                                      TSymbolicLinkPolicy::FollowToExistingFile))) {
            Problem = QStringLiteral("Unable to write to %1").arg(fileName);
            return;
        }
        // Forget what is gone.
        try {
            for (const QString& type : usedSeparators)
                Record.DeleteKey(recordSection, separatorPrefix + type);
            for (const QString& key : Record.ReadSection(recordSection)) {
                if (!key.startsWith(QStringLiteral("Line."), Qt::CaseInsensitive))
                    continue;
                const QString type = key.mid(5);
                bool present = false;
                for (const TListLine& line : lines)
                    present = present || (line.Kind == TListLine::Key && line.Name == type);
                if (!present)
                    Record.DeleteKey(recordSection, key);
            }
            bool groupPresent = false;
            for (const TListLine& line : lines)
                groupPresent = groupPresent ||
                               (line.Kind == TListLine::Group && line.Name == AddedAssociations);
            if (!groupPresent)
                Record.DeleteKey(recordSection, QStringLiteral("Group"));
            if (removeFile)
                Record.DeleteKey(recordSection, QStringLiteral("File"));
        } catch (const EIniFileException& error) {
            Problem = QString::fromStdString(error.Message());
        }
    }

    // Lines of a key file: blank lines, "#" comments, "[group]" headers and "key=value" lines,
    // in UTF-8. Anything else means the file is not one we understand.
    static bool Parse(const QByteArray& Content, TListLines& List) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(Content);
        if (decoder.hasError() || Content.contains('\0'))
            return false;
        qsizetype pos = 0;
        bool breakChosen = false;
        while (pos < Content.size()) {
            const qsizetype newLine = Content.indexOf('\n', pos);
            const qsizetype stop = newLine < 0 ? Content.size() : newLine;
            TListLine line;
            line.Text = Content.mid(pos, stop - pos);
            if (newLine >= 0) {
                line.Break = "\n";
                if (line.Text.endsWith('\r')) {
                    line.Text.chop(1);
                    line.Break = "\r\n";
                }
                // New lines take the file's first line break.
                if (!breakChosen)
                    List.DefaultBreak = line.Break;
                breakChosen = true;
            }
            pos = newLine < 0 ? Content.size() : newLine + 1;
            const QString decoded = QString::fromUtf8(line.Text).trimmed();
            if (decoded.isEmpty() || decoded.startsWith(u'#')) {
                line.Kind = TListLine::Other;
            } else if (decoded.startsWith(u'[')) {
                if (!decoded.endsWith(u']'))
                    return false;
                line.Kind = TListLine::Group;
                line.Name = decoded.mid(1, decoded.size() - 2);
            } else if (const qsizetype equals = line.Text.indexOf('=');
                       equals > 0 &&
                       !QString::fromUtf8(line.Text.first(equals)).trimmed().isEmpty()) {
                line.Kind = TListLine::Key;
                line.Name = QString::fromUtf8(line.Text.first(equals)).trimmed();
                line.ValueStart = equals + 1;
            } else {
                return false;
            }
            List.Lines.push_back(std::move(line));
        }
        return true;
    }
};

void TFileTypeRegistry::UpdateDesktop() {
    TMirror mirror(*this);
    // What a write killed half-way left beside our files.
    for (const QString& fileName : {KeyFileName(), mirror.Record.FileName(), MimeAppsFileName()})
        RemoveStaleTemporaries(fileName);
    const std::map<QString, TVerbEntry> wanted = mirror.WantedEntries();
    // The ids known before the entries are brought up to date, which forgets removed ones.
    const QStringList known = mirror.Record.ReadSection(QStringLiteral("Entries"));
    for (const QString& id : known)
        RemoveStaleTemporaries(ApplicationsFolder() + u'/' + id);
    QString problem;
    const bool entriesChanged = mirror.UpdateEntries(wanted, problem);
    mirror.UpdateMimeApps(wanted, known, problem);
    FProblem = problem;
    if (!entriesChanged)
        return;
    // The desktop's cache of which entries open which types; the tool may be absent.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty())
        return;
    QProcess process;
    process.start(tool, {ApplicationsFolder()});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}
