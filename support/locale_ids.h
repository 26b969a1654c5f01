// Windows locale identifiers and the Qt locales they stand for.
//
// An identifier keeps the primary language in its low 10 bits and the sub-language in the next 6;
// a primary language alone (sub-language 0) is an identifier of its own, standing for the
// language in no particular country. Language files and the message catalogue name languages
// this way.
#pragma once

#include <optional>
#include <span>

#include <QLocale>
#include <QString>

inline constexpr int PrimaryLanguageOf(int Id) {
    return Id & 0x3FF;
}
inline constexpr int SubLanguageOf(int Id) {
    return (Id >> 10) & 0x3F;
}
inline constexpr int MakeLanguageId(int Primary, int Sub) {
    return (Sub << 10) | Primary;
}

struct TLocaleIdEntry {
    int Id;
    QLocale::Language Language;
    QLocale::Script Script; // AnyScript: the language's usual script
    QLocale::Territory Territory;
};

// Every identifier known here, primary language by primary language.
std::span<const TLocaleIdEntry> LocaleIdTable();

// The locale of Id: a table entry, or for a primary language alone the language's own locale.
std::optional<QLocale> LocaleFromLanguageId(int Id);

// The identifier of Locale (language, territory and, where it tells locales apart, script);
// 0 when the table has none.
int LanguageIdFromLocale(const QLocale& Locale);

// The user's language (QLocale::system()): its identifier, else its primary language, else
// English (United States), 0x0409.
int UserDefaultLanguageId();

// English names: "German (Germany)" for 0x0407, "German" for 0x0007; empty for unknown ids.
QString LanguageIdDisplayName(int Id);
// The language's own name ("Deutsch"); empty for unknown ids.
QString LanguageIdNativeName(int Id);
