#include <gtest/gtest.h>

#include "support/locale_ids.h"
#include "support/message_catalogue.h"

namespace {

TEST(MessageCatalogue, SelectFillsAllTextsOfOneLanguage) {
    SelectCatalogue(clPortuguese);
    EXPECT_EQ(CatalogueText(ctVersion), QStringLiteral("Versão"));
    EXPECT_EQ(CatalogueText(ctCannotAccessTable),
              QStringLiteral("Não foi possível acessar a tabela \"%s\"."));
    SelectCatalogue(clSpanish);
    EXPECT_EQ(CatalogueLanguage(), clSpanish);
    EXPECT_EQ(CatalogueText(ctWhatIsThis), QStringLiteral("¿&Qué es esto?"));
    EXPECT_EQ(CatalogueText(ctNotEnoughPrivileges),
              QStringLiteral("Permiso de acceso insuficiente para esta operación"));
    // Above 2 only the index changes.
    SelectCatalogue(7);
    EXPECT_EQ(CatalogueLanguage(), 7);
    EXPECT_EQ(CatalogueText(ctPage), QStringLiteral("Página %d"));
    SelectCatalogue(clEnglish);
    EXPECT_EQ(CatalogueText(ctShowHint), QStringLiteral("Show Hint"));
    EXPECT_EQ(CatalogueText(ctProgramWillTerminate),
              QStringLiteral("Program will terminate, for your protection."));
    EXPECT_EQ(CatalogueText(ctNotEnoughPrivileges),
              QStringLiteral("Not enough privileges to complete task."));
    EXPECT_EQ(CatalogueText(ctCount), QString());
}

TEST(MessageCatalogue, LanguageByPrimaryLanguage) {
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(10), clSpanish);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(22), clPortuguese);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(9), clEnglish);
    EXPECT_EQ(CatalogueIndexForPrimaryLanguage(7), clEnglish);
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
        const std::optional<QLocale> back = LocaleFromLanguageId(testCase.Id);
        ASSERT_TRUE(back) << testCase.Name;
        EXPECT_EQ(back->name(), QString::fromLatin1(testCase.Name));
    }
    EXPECT_EQ(LocaleFromLanguageId(0x0016)->language(), QLocale::Portuguese);
    EXPECT_EQ(LocaleFromLanguageId(0x000a)->language(), QLocale::Spanish);
    EXPECT_FALSE(LocaleFromLanguageId(0x0bad));
    EXPECT_FALSE(LocaleFromLanguageId(0));
    EXPECT_EQ(LanguageIdFromLocale(QLocale(QLocale::Esperanto)), 0);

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
