#include <QRandomGenerator>

#include "language_fixture.h"
#include "platform/ini_file.h"
#include "settings/caption_format.h"

namespace {

using LanguageFiles = LanguageFixture;

struct TShipped {
    const char* Name;
    int Id;
    int Catalogue;
    const char* OpenFile;
};

// Every key of the catalogue, and nothing else, is in each shipped file; loading one shows
// exactly what it says.
TEST_F(LanguageFiles, ShippedFilesChangeEveryCaptionTheyName) {
    const TShipped Files[] = {{"Pelo_00000a.lng", 0x000a, clSpanish, "Abrir"},
                              {"Pelo_000016.lng", 0x0016, clPortuguese, "Abrir"}};
    for (const TShipped& Shipped : Files) {
        const QString Source = QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + Shipped.Name;
        ASSERT_TRUE(QFile::copy(Source, PathOf(QString::fromLatin1(Shipped.Name))));
        const TIniFile Ini(Source);
        QStringList Sections = Ini.ReadSections();
        Sections.removeAll(QStringLiteral("Main"));
        int Keys = 0;
        for (const QString& Section : Sections)
            for (const QString& Key : Ini.ReadSection(Section)) {
                EXPECT_TRUE(FindCatalogueEntry(Section, Key))
                    << Shipped.Name << ": " << Section.toStdString() << "/" << Key.toStdString();
                ++Keys;
            }
        EXPECT_EQ(Keys, static_cast<int>(TextCatalogue().size())) << Shipped.Name;

        Main.ApplyInternalTexts();
        ASSERT_TRUE(Manager->LoadLanguage(Shipped.Id, false, false)) << Log.Text().toStdString();
        int Changed = 0;
        for (const TCatalogueEntry& Entry : TextCatalogue()) {
            const QString Section = QLatin1String(Entry.Section);
            const QString Key = QLatin1String(Entry.Key);
            ASSERT_TRUE(Ini.ValueExists(Section, Key)) << Shipped.Name << " " << Entry.Key;
            QString Expected = Ini.ReadString(Section, Key, QString()).trimmed();
            if (Key.startsWith(QLatin1String("Group")))
                Expected = u' ' + Expected + u' ';
            EXPECT_EQ(Main.Text(Entry), Expected) << Shipped.Name << " " << Entry.Key;
            Changed += Main.Text(Entry) != QString::fromUtf8(Entry.English);
        }
        // Only the few words the languages share with English ("Gif", "100%", "?") stay.
        EXPECT_GT(Changed, static_cast<int>(TextCatalogue().size()) - 8) << Shipped.Name;
        EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
                  QString::fromUtf8(Shipped.OpenFile));
        EXPECT_EQ(CatalogueLanguage(), Shipped.Catalogue);
        EXPECT_EQ(Main.FCredit, QStringLiteral("Varnholt 2026.12.15"));
        EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();
    }
}

// Yes adds the caption to the file manager's "Open With" menu and makes nothing the default: the
// question says so, naming the very caption, in every language.
TEST_F(LanguageFiles, TheFirstRunQuestionSaysWhatYesDoes) {
    struct Case {
        int Id; // 0: the built-in English
        const char* OpenWith;
        const char* Default;
    };
    const Case Cases[] = {{0, "\"Open With\"", "default"},
                          {0x000a, "«Abrir con»", "predeterminad"},
                          {0x0016, "«Abrir com»", "padrão"}};
    for (const Case& C : Cases) {
        Main.ApplyInternalTexts();
        if (C.Id != 0) {
            const QString Name = TLanguageManager::LanguageFileBaseName(C.Id);
            QFile::remove(PathOf(Name));
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + Name, PathOf(Name)));
            ASSERT_TRUE(Manager->LoadLanguage(C.Id, false, false)) << Log.Text().toStdString();
        }
        const QString Title = QStringLiteral("Pelo");
        const QString Question = FormatOrUnformatted(
            Main.Text(QStringLiteral("ContextMenu"), QStringLiteral("Ask")), {Title});
        const QString Caption = FormatOrUnformatted(
            Main.Text(QStringLiteral("ContextMenu"), QStringLiteral("Command")), {Title});
        EXPECT_TRUE(Question.contains(Caption)) << Question.toStdString();
        EXPECT_TRUE(Question.contains(QString::fromUtf8(C.OpenWith))) << Question.toStdString();
        EXPECT_FALSE(Question.contains(QString::fromUtf8(C.Default), Qt::CaseInsensitive))
            << Question.toStdString();
    }
}

TEST_F(LanguageFiles, MissingKeysKeepThePreviousLanguage) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/Pelo_00000a.lng"),
                            PathOf(QStringLiteral("Pelo_00000a.lng"))));
    ASSERT_TRUE(Manager->LoadLanguage(0x000a, true, false));
    WriteFile(QStringLiteral("Pelo_000407.lng"),
              "[Zoom]\nzoomToWidth=  An die &Breite anpassen  \n[Error]\nSeverity2=\n");
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, false));
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
              QStringLiteral("Abrir"));
    EXPECT_EQ(Main.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("An die &Breite anpassen"));
    EXPECT_EQ(Main.Text(QStringLiteral("Error"), QStringLiteral("Severity2")), QString());
    EXPECT_EQ(Main.FCredit, QString()); // no "Credits": no credit line
    EXPECT_EQ(CatalogueLanguage(), clEnglish);
    // Loading the same file again reads nothing, unless forced.
    Main.SetText(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth"), QStringLiteral("x"));
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, false));
    EXPECT_EQ(Main.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("x"));
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, true));
    EXPECT_EQ(Main.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("An die &Breite anpassen"));
}

TEST_F(LanguageFiles, BadFilesLoadWhatTheyCan) {
    // Random bytes, then the same with one good line inside.
    QByteArray Garbage(64 * 1024, '\0');
    QRandomGenerator Random(7);
    for (char& Byte : Garbage)
        Byte = static_cast<char>(Random.bounded(256));
    WriteFile(QStringLiteral("Pelo_000407.lng"), Garbage);
    EXPECT_TRUE(Manager->LoadLanguage(0x0407, false, true));
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("Stop")), QStringLiteral("Stop"));

    QByteArray Odd = "[Unknown]\nStop=no\n[Actions]\nNotAKey=1\nStop=  Halt  \nStart=" +
                     QByteArray(100000, 'S') + "\nPause=&&&\nAbout=a&\n[Preferences]\n" +
                     "GroupShow=&\n\x01\x02\xff\xfe=broken\n[Actions\nZoom\n=\n";
    Odd += Garbage.left(1000);
    WriteFile(QStringLiteral("Pelo_000409.lng"), Odd);
    EXPECT_TRUE(Manager->LoadLanguage(0x0409, false, true));
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("Stop")), QStringLiteral("Halt"));
    EXPECT_LE(Main.Text(QStringLiteral("Actions"), QStringLiteral("Start")).size(),
              TIniFile::MaxStringLength);
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("Pause")), QStringLiteral("&&&"));
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("About")), QStringLiteral("a&"));
    EXPECT_EQ(Main.Text(QStringLiteral("Preferences"), QStringLiteral("GroupShow")),
              QStringLiteral(" & "));
    EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();

    // Far too large for a language file: refused, with a box unless quiet.
    WriteFile(QStringLiteral("Pelo_000410.lng"),
              "[Actions]\nStop=Ferma\n" + QByteArray(2 * 1024 * 1024, 'x'));
    EXPECT_FALSE(Manager->LoadLanguage(0x0410, true, false));
    EXPECT_TRUE(Log.Lines().isEmpty());
    EXPECT_FALSE(Manager->LoadLanguage(0x0410, false, false));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("The data is invalid")));
    EXPECT_EQ(Main.Text(QStringLiteral("Actions"), QStringLiteral("Stop")), QStringLiteral("Halt"));
}

} // namespace
