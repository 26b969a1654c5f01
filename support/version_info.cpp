#include "support/version_info.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "support/maker.h"

namespace {

// The program's version information as the query sees it: one translation entry (US English,
// Windows Latin 1, stored as two little-endian words) and its strings.
constexpr unsigned char Translation[] = {0x09, 0x04, 0xE4, 0x04};

struct TVersionString {
    const char* Name;
    const char* Value;
};

// clang-format off
const TVersionString Strings[] = {
    {"CompanyName", MakerCompanyName},
    {"FileDescription", PELO_PRODUCT_DESCRIPTION},
    {"FileVersion", PELO_FILE_VERSION},
    {"InternalName", "pelo"},
    {"LegalCopyright", ""},
    {"CopyrightYear", "2026"},
    {"OriginalFilename", "pelo"},
    {"ProductName", "Pelo"},
    {"ProductVersion", PELO_FILE_VERSION},
    {"Comments", "Viewer for still and animated pictures, centred on GIF; "
                 "free software; plays GIF animations frame by frame"},
};
// clang-format on

QString TranslationText() {
    // Each word's high byte first: 09 04 E4 04 reads "0409" "04e4".
    QString Text;
    for (std::size_t I = 0; I + 1 < sizeof Translation; I += 2)
        Text += QStringLiteral("%1%2")
                    .arg(Translation[I + 1], 2, 16, QLatin1Char('0'))
                    .arg(Translation[I], 2, 16, QLatin1Char('0'));
    return Text;
}

bool IsThisProgram(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    const QString Program = QCoreApplication::instance()
                                ? QCoreApplication::applicationFilePath()
                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString Canonical = QFileInfo(FileName).canonicalFilePath();
    return !Canonical.isEmpty() && Canonical == QFileInfo(Program).canonicalFilePath();
}

} // namespace

bool QueryVersionValue(const QString& FileName, const QString& SubBlock, QByteArray& Value) {
    if (!IsThisProgram(FileName))
        return false;
    if (SubBlock.compare(QLatin1String("\\VarFileInfo\\Translation"), Qt::CaseInsensitive) == 0) {
        Value = QByteArray(reinterpret_cast<const char*>(Translation), sizeof Translation);
        return true;
    }
    const QString Prefix = QStringLiteral("\\StringFileInfo\\") + TranslationText() + u'\\';
    if (!SubBlock.startsWith(Prefix, Qt::CaseInsensitive))
        return false;
    const QString Name = SubBlock.mid(Prefix.size());
    for (const TVersionString& Entry : Strings)
        if (Name.compare(QLatin1String(Entry.Name), Qt::CaseInsensitive) == 0) {
            // As the system returns it: with its terminating zero character.
            Value = QByteArray(Entry.Value) + '\0';
            return true;
        }
    return false;
}

bool ReadVersionStrings(const QString& FileName, QList<TVersionItem>& Items) {
    QByteArray Raw;
    if (!QueryVersionValue(FileName, QStringLiteral("\\VarFileInfo\\Translation"), Raw) ||
        Raw.isEmpty())
        return false;
    QString Language;
    for (qsizetype I = 0; I + 1 < Raw.size(); I += 2)
        Language += QStringLiteral("%1%2")
                        .arg(static_cast<unsigned char>(Raw[I + 1]), 2, 16, QLatin1Char('0'))
                        .arg(static_cast<unsigned char>(Raw[I]), 2, 16, QLatin1Char('0'));
    // A file may list several translations; the strings are read from the first.
    Language = Language.left(8);
    for (TVersionItem& Item : Items) {
        QByteArray Value;
        if (!QueryVersionValue(FileName,
                               QStringLiteral("\\StringFileInfo\\") + Language + u'\\' + Item.Name,
                               Value))
            continue;
        if (Value.endsWith('\0'))
            Value.chop(1);
        if (!Value.isEmpty())
            Item.Value = QString::fromUtf8(Value);
    }
    return true;
}

QString ProgramFileVersion() {
    static QString Version;
    if (Version.isEmpty()) {
        QList<TVersionItem> Items{{QStringLiteral("FileVersion"), QString()}};
        const QString Program =
            QCoreApplication::instance()
                ? QCoreApplication::applicationFilePath()
                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (ReadVersionStrings(Program, Items))
            Version = Items[0].Value;
    }
    return Version;
}
