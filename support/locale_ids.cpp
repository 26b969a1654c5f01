/*
 * Maps Windows locale identifiers to Qt locales and back through one static table of identifier,
 * language, script and territory. Every lookup is a linear scan of that table in written order, so
 * where several rows match a query the earlier row wins. That order lets LanguageIdFromLocale give
 * the identifier in use today and lets FindPrimary pick a language's main row. An identifier
 * missing from the table but with sub-language 0 is treated as a bare primary language and
 * resolved through that language's first row. The name functions are built on these lookups and
 * return an empty string for anything unresolved.
 */
#include "support/locale_ids.h"

#include <array>

namespace {

// Where one language has several identifiers for one country, the one in use today comes first.
constexpr TLocaleIdEntry Table[] = {
    // clang-format off
    {0x0401, QLocale::Arabic, QLocale::AnyScript, QLocale::SaudiArabia},
    {0x0801, QLocale::Arabic, QLocale::AnyScript, QLocale::Iraq},
    {0x0c01, QLocale::Arabic, QLocale::AnyScript, QLocale::Egypt},
    {0x1001, QLocale::Arabic, QLocale::AnyScript, QLocale::Libya},
    {0x1401, QLocale::Arabic, QLocale::AnyScript, QLocale::Algeria},
    {0x1801, QLocale::Arabic, QLocale::AnyScript, QLocale::Morocco},
    {0x1c01, QLocale::Arabic, QLocale::AnyScript, QLocale::Tunisia},
    {0x2001, QLocale::Arabic, QLocale::AnyScript, QLocale::Oman},
    {0x2401, QLocale::Arabic, QLocale::AnyScript, QLocale::Yemen},
    {0x2801, QLocale::Arabic, QLocale::AnyScript, QLocale::Syria},
    {0x2c01, QLocale::Arabic, QLocale::AnyScript, QLocale::Jordan},
    {0x3001, QLocale::Arabic, QLocale::AnyScript, QLocale::Lebanon},
    {0x3401, QLocale::Arabic, QLocale::AnyScript, QLocale::Kuwait},
    {0x3801, QLocale::Arabic, QLocale::AnyScript, QLocale::UnitedArabEmirates},
    {0x3c01, QLocale::Arabic, QLocale::AnyScript, QLocale::Bahrain},
    {0x4001, QLocale::Arabic, QLocale::AnyScript, QLocale::Qatar},
    {0x0402, QLocale::Bulgarian, QLocale::AnyScript, QLocale::Bulgaria},
    {0x0403, QLocale::Catalan, QLocale::AnyScript, QLocale::Spain},
    {0x0404, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan},
    {0x0804, QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China},
    {0x0c04, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::HongKong},
    {0x1004, QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::Singapore},
    {0x1404, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Macao},
    {0x0405, QLocale::Czech, QLocale::AnyScript, QLocale::CzechRepublic},
    {0x0406, QLocale::Danish, QLocale::AnyScript, QLocale::Denmark},
    {0x0407, QLocale::German, QLocale::AnyScript, QLocale::Germany},
    {0x0807, QLocale::German, QLocale::AnyScript, QLocale::Switzerland},
    {0x0c07, QLocale::German, QLocale::AnyScript, QLocale::Austria},
    {0x1007, QLocale::German, QLocale::AnyScript, QLocale::Luxembourg},
    {0x1407, QLocale::German, QLocale::AnyScript, QLocale::Liechtenstein},
    {0x0408, QLocale::Greek, QLocale::AnyScript, QLocale::Greece},
    {0x0409, QLocale::English, QLocale::AnyScript, QLocale::UnitedStates},
    {0x0809, QLocale::English, QLocale::AnyScript, QLocale::UnitedKingdom},
    {0x0c09, QLocale::English, QLocale::AnyScript, QLocale::Australia},
    {0x1009, QLocale::English, QLocale::AnyScript, QLocale::Canada},
    {0x1409, QLocale::English, QLocale::AnyScript, QLocale::NewZealand},
    {0x1809, QLocale::English, QLocale::AnyScript, QLocale::Ireland},
    {0x1c09, QLocale::English, QLocale::AnyScript, QLocale::SouthAfrica},
    {0x2009, QLocale::English, QLocale::AnyScript, QLocale::Jamaica},
    {0x2809, QLocale::English, QLocale::AnyScript, QLocale::Belize},
    {0x2c09, QLocale::English, QLocale::AnyScript, QLocale::TrinidadAndTobago},
    {0x3009, QLocale::English, QLocale::AnyScript, QLocale::Zimbabwe},
    {0x3409, QLocale::English, QLocale::AnyScript, QLocale::Philippines},
    {0x4009, QLocale::English, QLocale::AnyScript, QLocale::India},
    {0x4409, QLocale::English, QLocale::AnyScript, QLocale::Malaysia},
    {0x4809, QLocale::English, QLocale::AnyScript, QLocale::Singapore},
    {0x0c0a, QLocale::Spanish, QLocale::AnyScript, QLocale::Spain},
    {0x080a, QLocale::Spanish, QLocale::AnyScript, QLocale::Mexico},
    {0x100a, QLocale::Spanish, QLocale::AnyScript, QLocale::Guatemala},
    {0x140a, QLocale::Spanish, QLocale::AnyScript, QLocale::CostaRica},
    {0x180a, QLocale::Spanish, QLocale::AnyScript, QLocale::Panama},
    {0x1c0a, QLocale::Spanish, QLocale::AnyScript, QLocale::DominicanRepublic},
    {0x200a, QLocale::Spanish, QLocale::AnyScript, QLocale::Venezuela},
    {0x240a, QLocale::Spanish, QLocale::AnyScript, QLocale::Colombia},
    {0x280a, QLocale::Spanish, QLocale::AnyScript, QLocale::Peru},
    {0x2c0a, QLocale::Spanish, QLocale::AnyScript, QLocale::Argentina},
    {0x300a, QLocale::Spanish, QLocale::AnyScript, QLocale::Ecuador},
    {0x340a, QLocale::Spanish, QLocale::AnyScript, QLocale::Chile},
    {0x380a, QLocale::Spanish, QLocale::AnyScript, QLocale::Uruguay},
    {0x3c0a, QLocale::Spanish, QLocale::AnyScript, QLocale::Paraguay},
    {0x400a, QLocale::Spanish, QLocale::AnyScript, QLocale::Bolivia},
    {0x440a, QLocale::Spanish, QLocale::AnyScript, QLocale::ElSalvador},
    {0x480a, QLocale::Spanish, QLocale::AnyScript, QLocale::Honduras},
    {0x4c0a, QLocale::Spanish, QLocale::AnyScript, QLocale::Nicaragua},
    {0x500a, QLocale::Spanish, QLocale::AnyScript, QLocale::PuertoRico},
    {0x540a, QLocale::Spanish, QLocale::AnyScript, QLocale::UnitedStates},
    {0x040b, QLocale::Finnish, QLocale::AnyScript, QLocale::Finland},
    {0x040c, QLocale::French, QLocale::AnyScript, QLocale::France},
    {0x080c, QLocale::French, QLocale::AnyScript, QLocale::Belgium},
    {0x0c0c, QLocale::French, QLocale::AnyScript, QLocale::Canada},
    {0x100c, QLocale::French, QLocale::AnyScript, QLocale::Switzerland},
    {0x140c, QLocale::French, QLocale::AnyScript, QLocale::Luxembourg},
    {0x180c, QLocale::French, QLocale::AnyScript, QLocale::Monaco},
    {0x040d, QLocale::Hebrew, QLocale::AnyScript, QLocale::Israel},
    {0x040e, QLocale::Hungarian, QLocale::AnyScript, QLocale::Hungary},
    {0x040f, QLocale::Icelandic, QLocale::AnyScript, QLocale::Iceland},
    {0x0410, QLocale::Italian, QLocale::AnyScript, QLocale::Italy},
    {0x0810, QLocale::Italian, QLocale::AnyScript, QLocale::Switzerland},
    {0x0411, QLocale::Japanese, QLocale::AnyScript, QLocale::Japan},
    {0x0412, QLocale::Korean, QLocale::AnyScript, QLocale::SouthKorea},
    {0x0413, QLocale::Dutch, QLocale::AnyScript, QLocale::Netherlands},
    {0x0813, QLocale::Dutch, QLocale::AnyScript, QLocale::Belgium},
    {0x0414, QLocale::NorwegianBokmal, QLocale::AnyScript, QLocale::Norway},
    {0x0814, QLocale::NorwegianNynorsk, QLocale::AnyScript, QLocale::Norway},
    {0x0415, QLocale::Polish, QLocale::AnyScript, QLocale::Poland},
    {0x0416, QLocale::Portuguese, QLocale::AnyScript, QLocale::Brazil},
    {0x0816, QLocale::Portuguese, QLocale::AnyScript, QLocale::Portugal},
    {0x0417, QLocale::Romansh, QLocale::AnyScript, QLocale::Switzerland},
    {0x0418, QLocale::Romanian, QLocale::AnyScript, QLocale::Romania},
    {0x0419, QLocale::Russian, QLocale::AnyScript, QLocale::Russia},
    {0x041a, QLocale::Croatian, QLocale::AnyScript, QLocale::Croatia},
    {0x101a, QLocale::Croatian, QLocale::AnyScript, QLocale::BosniaAndHerzegowina},
    {0x241a, QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia},
    {0x281a, QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia},
    {0x141a, QLocale::Bosnian, QLocale::AnyScript, QLocale::BosniaAndHerzegowina},
    {0x041b, QLocale::Slovak, QLocale::AnyScript, QLocale::Slovakia},
    {0x041c, QLocale::Albanian, QLocale::AnyScript, QLocale::Albania},
    {0x041d, QLocale::Swedish, QLocale::AnyScript, QLocale::Sweden},
    {0x081d, QLocale::Swedish, QLocale::AnyScript, QLocale::Finland},
    {0x041e, QLocale::Thai, QLocale::AnyScript, QLocale::Thailand},
    {0x041f, QLocale::Turkish, QLocale::AnyScript, QLocale::Turkey},
    {0x0420, QLocale::Urdu, QLocale::AnyScript, QLocale::Pakistan},
    {0x0421, QLocale::Indonesian, QLocale::AnyScript, QLocale::Indonesia},
    {0x0422, QLocale::Ukrainian, QLocale::AnyScript, QLocale::Ukraine},
    {0x0423, QLocale::Belarusian, QLocale::AnyScript, QLocale::Belarus},
    {0x0424, QLocale::Slovenian, QLocale::AnyScript, QLocale::Slovenia},
    {0x0425, QLocale::Estonian, QLocale::AnyScript, QLocale::Estonia},
    {0x0426, QLocale::Latvian, QLocale::AnyScript, QLocale::Latvia},
    {0x0427, QLocale::Lithuanian, QLocale::AnyScript, QLocale::Lithuania},
    {0x0429, QLocale::Persian, QLocale::AnyScript, QLocale::Iran},
    {0x042a, QLocale::Vietnamese, QLocale::AnyScript, QLocale::Vietnam},
    {0x042b, QLocale::Armenian, QLocale::AnyScript, QLocale::Armenia},
    {0x042c, QLocale::Azerbaijani, QLocale::LatinScript, QLocale::Azerbaijan},
    {0x082c, QLocale::Azerbaijani, QLocale::CyrillicScript, QLocale::Azerbaijan},
    {0x042d, QLocale::Basque, QLocale::AnyScript, QLocale::Spain},
    {0x042f, QLocale::Macedonian, QLocale::AnyScript, QLocale::Macedonia},
    {0x0436, QLocale::Afrikaans, QLocale::AnyScript, QLocale::SouthAfrica},
    {0x0437, QLocale::Georgian, QLocale::AnyScript, QLocale::Georgia},
    {0x0438, QLocale::Faroese, QLocale::AnyScript, QLocale::FaroeIslands},
    {0x0439, QLocale::Hindi, QLocale::AnyScript, QLocale::India},
    {0x043a, QLocale::Maltese, QLocale::AnyScript, QLocale::Malta},
    {0x043e, QLocale::Malay, QLocale::AnyScript, QLocale::Malaysia},
    {0x083e, QLocale::Malay, QLocale::AnyScript, QLocale::Brunei},
    {0x043f, QLocale::Kazakh, QLocale::AnyScript, QLocale::Kazakhstan},
    {0x0440, QLocale::Kyrgyz, QLocale::AnyScript, QLocale::Kyrgyzstan},
    {0x0441, QLocale::Swahili, QLocale::AnyScript, QLocale::Kenya},
    {0x0443, QLocale::Uzbek, QLocale::LatinScript, QLocale::Uzbekistan},
    {0x0843, QLocale::Uzbek, QLocale::CyrillicScript, QLocale::Uzbekistan},
    {0x0444, QLocale::Tatar, QLocale::AnyScript, QLocale::Russia},
    {0x0445, QLocale::Bengali, QLocale::AnyScript, QLocale::India},
    {0x0845, QLocale::Bengali, QLocale::AnyScript, QLocale::Bangladesh},
    {0x0446, QLocale::Punjabi, QLocale::AnyScript, QLocale::India},
    {0x0447, QLocale::Gujarati, QLocale::AnyScript, QLocale::India},
    {0x0449, QLocale::Tamil, QLocale::AnyScript, QLocale::India},
    {0x044a, QLocale::Telugu, QLocale::AnyScript, QLocale::India},
    {0x044b, QLocale::Kannada, QLocale::AnyScript, QLocale::India},
    {0x044c, QLocale::Malayalam, QLocale::AnyScript, QLocale::India},
    {0x044e, QLocale::Marathi, QLocale::AnyScript, QLocale::India},
    {0x0450, QLocale::Mongolian, QLocale::AnyScript, QLocale::Mongolia},
    {0x0452, QLocale::Welsh, QLocale::AnyScript, QLocale::UnitedKingdom},
    {0x0456, QLocale::Galician, QLocale::AnyScript, QLocale::Spain},
    {0x0457, QLocale::Konkani, QLocale::AnyScript, QLocale::India},
    {0x0461, QLocale::Nepali, QLocale::AnyScript, QLocale::Nepal},
    {0x0462, QLocale::WesternFrisian, QLocale::AnyScript, QLocale::Netherlands},
    {0x0463, QLocale::Pashto, QLocale::AnyScript, QLocale::Afghanistan},
    {0x046e, QLocale::Luxembourgish, QLocale::AnyScript, QLocale::Luxembourg},
    {0x0481, QLocale::Maori, QLocale::AnyScript, QLocale::NewZealand},
    // clang-format on
};

// Exact match on the whole identifier, or nullptr. Every row in the table has a sub-language of at
// least 1, so a bare primary id such as 0x0007 never matches here; that is why callers fall back
// to FindPrimary.
const TLocaleIdEntry* FindEntry(int Id) {
    for (const TLocaleIdEntry& entry : Table)
        if (entry.Id == Id)
            return &entry;
    return nullptr;
}

// The first entry of a primary language: the language a primary identifier alone stands for.
const TLocaleIdEntry* FindPrimary(int Primary) {
    // Compares only the low 10 bits, so the row listed first for a language decides. Spanish
    // resolves to the 0x0c0a row, not 0x080a, and Arabic to 0x0401. Callers pass only ids whose
    // sub-language is 0, so Primary is already a bare primary id.
    for (const TLocaleIdEntry& entry : Table)
        if (PrimaryLanguageOf(entry.Id) == Primary)
            return &entry;
    return nullptr;
}

// With AnyScript, QLocale picks the script it considers likely for that language and territory.
QLocale LocaleOf(const TLocaleIdEntry& Entry) {
    return QLocale(Entry.Language, Entry.Script, Entry.Territory);
}

} // namespace

// The span views a namespace-level constexpr array with static storage, so it stays valid for the
// whole run and callers may keep it.
std::span<const TLocaleIdEntry> LocaleIdTable() {
    return Table;
}

// An exact row comes first, so 0x0407 yields German in Germany rather than the language-only
// locale.
std::optional<QLocale> LocaleFromLanguageId(int Id) {
    if (const TLocaleIdEntry* entry = FindEntry(Id))
        return LocaleOf(*entry);
    // Only a bare primary id reaches the language-only locale. 0x0007 finds the German rows and
    // returns QLocale(German), with Qt's own default territory. An unknown id that has a
    // sub-language, or 0 itself, gives nullopt.
    if (SubLanguageOf(Id) == 0 && Id != 0)
        if (const TLocaleIdEntry* entry = FindPrimary(Id))
            return QLocale(entry->Language);
    return std::nullopt;
}

int LanguageIdFromLocale(const QLocale& Locale) {
    // Returns the first row whose language and territory both match; with the table order, German
    // in Switzerland gives 0x0807.
    for (const TLocaleIdEntry& entry : Table) {
        if (entry.Language != Locale.language() || entry.Territory != Locale.territory())
            continue;
        // A row with AnyScript accepts a locale of any script. A row naming a script demands the
        // same script, which is what separates 0x241a (Serbian, Latin) from 0x281a (Serbian,
        // Cyrillic) and keeps the Chinese rows apart.
        if (entry.Script != QLocale::AnyScript && entry.Script != Locale.script())
            continue;
        return entry.Id;
    }
    // 0 is never a table id, so callers can test the result as a boolean, as UserDefaultLanguageId
    // does.
    return 0;
}

// Each of the three steps is used only when the one before it fails.
int UserDefaultLanguageId() {
    const QLocale user = QLocale::system();
    // An exact row for the system locale's language, territory and script.
    if (const int id = LanguageIdFromLocale(user))
        return id;
    // Falls back to the language's bare primary id. A German system locale in a territory the
    // table lacks finds the 0x0407 row first and returns its primary part, 0x0007.
    for (const TLocaleIdEntry& entry : Table)
        if (entry.Language == user.language())
            return PrimaryLanguageOf(entry.Id);
    return 0x0409;
}

// For a table row: the English language name plus the territory, with the script only where the
// row names one. 0x241a gives "Serbian (Serbia, Latin)".
QString LanguageIdDisplayName(int Id) {
    if (const TLocaleIdEntry* entry = FindEntry(Id)) {
        QString name = QLocale::languageToString(entry->Language);
        if (entry->Script != QLocale::AnyScript)
            name += QStringLiteral(" (%1, %2)")
                        .arg(QLocale::territoryToString(entry->Territory),
                             QLocale::scriptToString(entry->Script));
        else
            name += QStringLiteral(" (%1)").arg(QLocale::territoryToString(entry->Territory));
        return name;
    }
    // A bare primary id gets the language name alone, through the same first-row rule as
    // LocaleFromLanguageId.
    if (SubLanguageOf(Id) == 0 && Id != 0)
        if (const TLocaleIdEntry* entry = FindPrimary(Id))
            return QLocale::languageToString(entry->Language);
    return QString();
}

// Goes through LocaleFromLanguageId, so it resolves exactly the ids that function does. The name
// comes from Qt's locale data, written in the language's own script.
QString LanguageIdNativeName(int Id) {
    const std::optional<QLocale> locale = LocaleFromLanguageId(Id);
    return locale ? locale->nativeLanguageName() : QString();
}
