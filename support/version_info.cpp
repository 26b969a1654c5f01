/*
 * Answers version queries only for the running program, from a translation entry and a name/value
 * table compiled into it, using the classic query path form. QueryVersionValue matches a path
 * against the translation path or against the string prefix built from that entry.
 * ReadVersionStrings first asks for the translation, rebuilds the same prefix from the returned
 * bytes and then queries each item in turn. ProgramFileVersion keeps the result of one such read.
 * Any other file gets no values.
 */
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
    QString text;
    // Each pair of bytes is one little-endian word, written high byte first in lowercase hex, so
    // bytes 01 02 03 04 give "02010403"; an odd last byte is left out.
    for (std::size_t i = 0; i + 1 < sizeof Translation; i += 2)
        text += QStringLiteral("%1%2")
                    .arg(Translation[i + 1], 2, 16, QLatin1Char('0'))
                    .arg(Translation[i], 2, 16, QLatin1Char('0'));
    return text;
}

bool IsThisProgram(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    // Without an application object the path comes from /proc/self/exe. Both sides are compared as
    // canonical paths, so links and relative names still match.
    const QString program = QCoreApplication::instance()
                                ? QCoreApplication::applicationFilePath()
                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString canonical = QFileInfo(FileName).canonicalFilePath();
    // A name that does not exist has an empty canonical path and never matches, even when the
    // program's own path is empty too.
    return !canonical.isEmpty() && canonical == QFileInfo(program).canonicalFilePath();
}

} // namespace

bool QueryVersionValue(const QString& FileName, const QString& SubBlock, QByteArray& Value) {
    if (!IsThisProgram(FileName))
        return false;
    if (SubBlock.compare(QLatin1String("\\VarFileInfo\\Translation"), Qt::CaseInsensitive) == 0) {
        Value = QByteArray(reinterpret_cast<const char*>(Translation), sizeof Translation);
        return true;
    }
    // The hex is lowercase but the comparison ignores case, so an upper-case translation part in
    // SubBlock still matches.
    const QString prefix = QStringLiteral("\\StringFileInfo\\") + TranslationText() + u'\\';
    if (!SubBlock.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString name = SubBlock.mid(prefix.size());
    for (const TVersionString& entry : Strings)
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) {
            // As the system returns it: with its terminating zero character.
            Value = QByteArray(entry.Value) + '\0';
            return true;
        }
    return false;
}

bool ReadVersionStrings(const QString& FileName, QList<TVersionItem>& Items) {
    QByteArray raw;
    if (!QueryVersionValue(FileName, QStringLiteral("\\VarFileInfo\\Translation"), raw) ||
        raw.isEmpty())
        return false;
    QString language;
    // Rebuilds the translation text from the returned bytes the same way TranslationText does, so
    // the prefix of each query below matches the one QueryVersionValue expects.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        language += QStringLiteral("%1%2")
                        .arg(static_cast<unsigned char>(raw[i + 1]), 2, 16, QLatin1Char('0'))
                        .arg(static_cast<unsigned char>(raw[i]), 2, 16, QLatin1Char('0'));
    // A file may list several translations; the strings are read from the first.
    language = language.left(8);
    for (TVersionItem& item : Items) {
        QByteArray value;
        if (!QueryVersionValue(FileName,
                               QStringLiteral("\\StringFileInfo\\") + language + u'\\' + item.Name,
                               value))
            continue;
        if (value.endsWith('\0'))
            value.chop(1);
        if (!value.isEmpty())
            item.Value = QString::fromUtf8(value);
    }
    return true;
}

QString ProgramFileVersion() {
    static QString version;
    // An empty result is not kept, so a failed or empty read is repeated on the next call.
    if (version.isEmpty()) {
        QList<TVersionItem> items{{QStringLiteral("FileVersion"), QString()}};
        const QString program =
            QCoreApplication::instance()
                ? QCoreApplication::applicationFilePath()
                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (ReadVersionStrings(program, items))
            version = items[0].Value;
    }
    return version;
}
