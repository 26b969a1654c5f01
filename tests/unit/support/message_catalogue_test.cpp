/*
 * Tests the message catalogue and the locale identifier table. The catalogue holds one text per
 * entry for the language selected last. SelectCatalogue fills every text at once and CatalogueText
 * reads one. AllTexts takes a snapshot of them so that languages can be compared entry by entry.
 * Tests that select another language end by selecting English again, and the placeholder test uses
 * English as its reference.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/locale_ids.h"
#include "support/message_catalogue.h"
#include "tests/support/printf_placeholders.h"

namespace {

// Every text of the catalogue in the language selected last.
std::vector<QString> AllTexts() {
    std::vector<QString> texts;
    // Every index below ctCount is cast and read, so each entry appears once, in order.
    for (int entry = 0; entry < ctCount; ++entry)
        texts.push_back(CatalogueText(static_cast<TCatalogueText>(entry)));
    return texts;
}

TEST(MessageCatalogue, SelectFillsAllTextsOfOneLanguage) {
    SelectCatalogue(clPortuguese);
    EXPECT_EQ(CatalogueLanguage(), clPortuguese);
    const std::vector<QString> portuguese = AllTexts();
    SelectCatalogue(clSpanish);
    EXPECT_EQ(CatalogueLanguage(), clSpanish);
    const std::vector<QString> spanish = AllTexts();
    SelectCatalogue(clEnglish);
    const std::vector<QString> english = AllTexts();
    for (int entry = 0; entry < ctCount; ++entry) {
        EXPECT_FALSE(portuguese[entry].isEmpty()) << entry;
        EXPECT_FALSE(spanish[entry].isEmpty()) << entry;
        EXPECT_FALSE(english[entry].isEmpty()) << entry;
    }
    // Three languages, told apart by the word on the OK button.
    EXPECT_EQ(portuguese[ctOk], QStringLiteral("Aceitar"));
    EXPECT_EQ(spanish[ctOk], QStringLiteral("Aceptar"));
    EXPECT_EQ(english[ctOk], QStringLiteral("Ok"));

    // Above 2 only the index changes: the texts stay those of the language filled last.
    SelectCatalogue(clSpanish);
    // Spanish is selected just before, so the texts kept under index 7 are known.
    SelectCatalogue(7);
    EXPECT_EQ(CatalogueLanguage(), 7);
    EXPECT_EQ(AllTexts(), spanish);
    // Selecting a language again replaces every text, none is left from the one before.
    SelectCatalogue(clPortuguese);
    EXPECT_EQ(AllTexts(), portuguese);
    SelectCatalogue(clEnglish);
    EXPECT_EQ(AllTexts(), english);
    // One past the last entry gives an empty string.
    EXPECT_EQ(CatalogueText(ctCount), QString());
}

// The program fills each text's placeholders with its own arguments, whatever the language: all
// three must have the same placeholders in the same order.
TEST(MessageCatalogue, EveryLanguageHasTheEnglishPlaceholders) {
    // Each English entry's placeholder list, in order, is what the other languages must match
    // exactly.
    std::vector<QStringList> english;
    SelectCatalogue(clEnglish);
    for (const QString& text : AllTexts())
        english.push_back(PrintfPlaceholders(text));
    const struct {
        int Language;
        const char* Name;
    } languages[] = {{clPortuguese, "Portuguese"}, {clSpanish, "Spanish"}};
    for (const auto& language : languages) {
        SelectCatalogue(language.Language);
        const std::vector<QString> texts = AllTexts();
        for (int entry = 0; entry < ctCount; ++entry)
            EXPECT_EQ(PrintfPlaceholders(texts[entry]), english[entry])
                << language.Name << " text " << entry << ": " << texts[entry].toStdString();
    }
    // Back to English for the tests that follow.
    SelectCatalogue(clEnglish);
}

TEST(PrintfPlaceholders, FoundInOrderAndLiteralPercentsSkipped) {
    const struct {
        const char* Text;
        QStringList Placeholders;
    } cases[] = {
        {"Page %d", {"%d"}},
        {"Campo %srepetido.", {"%s"}},
        {"View with %0:s, %-10s or %.3s", {"%0:s", "%-10s", "%.3s"}},
        {"%5.2f of %ld", {"%5.2f", "%ld"}},
        {"100%", {}},
        {"50%% off", {}},
        {"%q is none", {}},
        {"", {}},
    };
    // A placeholder keeps its argument index, flags, width and precision, as in "%0:s" or "%5.2f".
    // A lone "%" at the end, a doubled "%%" and "%" before a letter that is no conversion yield
    // none.
    for (const auto& c : cases)
        EXPECT_EQ(PrintfPlaceholders(QString::fromUtf8(c.Text)), c.Placeholders) << c.Text;
}

TEST(MessageCatalogue, LanguageByPrimaryLanguage) {
    // Primary languages 10 and 22 select Spanish and Portuguese. Any other gives English,
    // including 7, which the locale tests show to be German.
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(10), clSpanish);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(22), clPortuguese);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(9), clEnglish);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(7), clEnglish);
    // PrimaryLanguageOf reduces a full identifier to its primary language, so 0x0816, listed below
    // as pt_PT, selects Portuguese, and 0x2c0a selects Spanish.
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(PrimaryLanguageOf(0x0816)), clPortuguese);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(PrimaryLanguageOf(0x2c0a)), clSpanish);
}

TEST(LocaleIds, BothWays) {
    struct TCase {
        const char* Name;
        int Id;
    };
    const TCase cases[] = {{"de_DE", 0x0407}, {"de_AT", 0x0c07}, {"en_US", 0x0409},
                           {"en_GB", 0x0809}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
                           {"es_ES", 0x0c0a}, {"es_MX", 0x080a}, {"zh_CN", 0x0804},
                           {"zh_TW", 0x0404}, {"sr_RS", 0x281a}, {"nn_NO", 0x0814}};
    for (const TCase& testCase : cases) {
        EXPECT_EQ(LanguageIdFromLocale(QLocale(QString::fromLatin1(testCase.Name))), testCase.Id)
            << testCase.Name;
        // Each identifier of the list must give back a locale with the same name.
        const std::optional<QLocale> back = LocaleFromLanguageId(testCase.Id);
        ASSERT_TRUE(back) << testCase.Name;
        EXPECT_EQ(back->name(), QString::fromLatin1(testCase.Name));
    }
    // An identifier holding only a primary language still gives a locale of that language.
    EXPECT_EQ(LocaleFromLanguageId(0x0016)->language(), QLocale::Portuguese);
    EXPECT_EQ(LocaleFromLanguageId(0x000a)->language(), QLocale::Spanish);
    // Unknown identifiers and 0 give no locale; a locale outside the table gives 0.
    EXPECT_FALSE(LocaleFromLanguageId(0x0bad));
    EXPECT_FALSE(LocaleFromLanguageId(0));
    EXPECT_EQ(LanguageIdFromLocale(QLocale(QLocale::Esperanto)), 0);

    // Display names are English, with the country in brackets when the identifier has one. Native
    // names use the language's own word, and an unknown identifier gives an empty string.
    EXPECT_EQ(LanguageIdDisplayName(0x0407), QStringLiteral("German (Germany)"));
    EXPECT_EQ(LanguageIdDisplayName(0x0007), QStringLiteral("German"));
    EXPECT_EQ(LanguageIdDisplayName(0x0bad), QString());
    EXPECT_EQ(LanguageIdNativeName(0x0007), QStringLiteral("Deutsch"));

    // Every identifier of the table names one locale and comes back from it.
    for (const TLocaleIdEntry& entry : LocaleIdTable())
        EXPECT_EQ(LanguageIdFromLocale(*LocaleFromLanguageId(entry.Id)), entry.Id)
            << std::hex << entry.Id;
}

} // namespace
