/*
 * Tests language files against the built-in text catalogue through the LanguageFixture's manager,
 * texts and log. The shipped files must hold exactly the catalogue's keys, keep each English
 * text's placeholders, and change nearly every caption when loaded. Keys a file lacks keep the
 * previous language's texts, and reloading the same language needs the force flag. Damaged files
 * load what they can, while oversized ones are refused, with a message only when not quiet.
 */
#include <QRandomGenerator>

#include "language_fixture.h"
#include "platform/ini_file.h"
#include "settings/caption_format.h"
#include "tests/support/printf_placeholders.h"

namespace {

using LanguageFiles = LanguageFixture;

// Id forms the file name, as 0x000a gives Pelo_00000a.lng. Catalogue is what CatalogueLanguage
// must report after loading, and OpenFile is the expected Actions/OpenFile text.
struct TShipped {
    const char* Name;
    int Id;
    int Catalogue;
    const char* OpenFile;
};

// Every key of the catalogue, and nothing else, is in each shipped file; loading one shows
// exactly what it says.
TEST_F(LanguageFiles, ShippedFilesChangeEveryCaptionTheyName) {
    const TShipped files[] = {{"Pelo_00000a.lng", 0x000a, clSpanish, "Abrir"},
                              {"Pelo_000016.lng", 0x0016, clPortuguese, "Abrir"}};
    for (const TShipped& shipped : files) {
        const QString source = QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + shipped.Name;
        ASSERT_TRUE(QFile::copy(source, PathOf(QString::fromLatin1(shipped.Name))));
        const TIniFile ini(source);
        // Every key outside Main must be a catalogue entry, and the key count must equal the
        // catalogue's size, so with no repeated key none is missed.
        QStringList sections = ini.ReadSections();
        sections.removeAll(QStringLiteral("Main"));
        int keys = 0;
        for (const QString& section : sections)
            for (const QString& key : ini.ReadSection(section)) {
                EXPECT_TRUE(FindCatalogueEntry(section, key))
                    << shipped.Name << ": " << section.toStdString() << "/" << key.toStdString();
                ++keys;
            }
        EXPECT_EQ(keys, static_cast<int>(TextCatalogue().size())) << shipped.Name;

        // Starting from the built-in texts, each loaded text must equal the file's trimmed value.
        // Keys beginning with Group get one space on each side, so "&" becomes " & ".
        UseInternalTexts();
        ASSERT_TRUE(Manager->LoadLanguage(shipped.Id, false, false)) << Log.Text().toStdString();
        int changed = 0;
        for (const TCatalogueEntry& entry : TextCatalogue()) {
            const QString section = QLatin1String(entry.Section);
            const QString key = QLatin1String(entry.Key);
            ASSERT_TRUE(ini.ValueExists(section, key)) << shipped.Name << " " << entry.Key;
            QString expected = ini.ReadString(section, key, QString()).trimmed();
            if (key.startsWith(QLatin1String("Group")))
                expected = u' ' + expected + u' ';
            EXPECT_EQ(Texts.Text(entry), expected) << shipped.Name << " " << entry.Key;
            // Counts the texts that differ from the built-in English; the check below allows at
            // most 7 to stay the same.
            changed += Texts.Text(entry) != QString::fromUtf8(entry.English);
        }
        // Only the few words the languages share with English ("Gif", "100%", "?") stay.
        EXPECT_GT(changed, static_cast<int>(TextCatalogue().size()) - 8) << shipped.Name;
        EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
                  QString::fromUtf8(shipped.OpenFile));
        EXPECT_EQ(CatalogueLanguage(), shipped.Catalogue);
        EXPECT_EQ(Main.FCredit, QStringLiteral("Varnholt 2026.12.15"));
        EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();
    }
}

// The program fills the placeholders of a text with its own arguments, whatever the language: each
// shipped file keeps the built-in English text's placeholders, in the same order.
TEST(LanguageTexts, ShippedFilesKeepThePlaceholdersOfEveryText) {
    for (const char* name : {"Pelo_00000a.lng", "Pelo_000016.lng"}) {
        const TIniFile ini(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + QLatin1String(name));
        for (const TCatalogueEntry& entry : TextCatalogue()) {
            const QString section = QLatin1String(entry.Section);
            const QString key = QLatin1String(entry.Key);
            // ASSERT_TRUE ends the whole test at the first missing key, so no placeholder
            // comparison runs on an absent text.
            ASSERT_TRUE(ini.ValueExists(section, key)) << name << " " << entry.Key;
            const QString text = ini.ReadString(section, key, QString());
            EXPECT_EQ(PrintfPlaceholders(text),
                      PrintfPlaceholders(QString::fromUtf8(entry.English)))
                << name << " " << entry.Section << "/" << entry.Key << ": " << text.toStdString();
        }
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
    // Id 0 skips loading and checks the built-in English. The other cases copy the shipped file in
    // first, removing any earlier copy because QFile::copy does not overwrite an existing file.
    const Case cases[] = {{0, "\"Open With\"", "default"},
                          {0x000a, "«Abrir con»", "predeterminad"},
                          {0x0016, "«Abrir com»", "padrão"}};
    for (const Case& c : cases) {
        UseInternalTexts();
        if (c.Id != 0) {
            const QString name = TLanguageManager::LanguageFileBaseName(c.Id);
            QFile::remove(PathOf(name));
            ASSERT_TRUE(
                QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/") + name, PathOf(name)));
            ASSERT_TRUE(Manager->LoadLanguage(c.Id, false, false)) << Log.Text().toStdString();
        }
        const QString title = QStringLiteral("Pelo");
        // Both texts are formatted with the same title, so the question must contain the menu
        // caption exactly as shown, and must not mention a default in any letter case.
        const QString question = FormatOrUnformatted(
            Texts.Text(QStringLiteral("ContextMenu"), QStringLiteral("Ask")), {title});
        const QString caption = FormatOrUnformatted(
            Texts.Text(QStringLiteral("ContextMenu"), QStringLiteral("Command")), {title});
        EXPECT_TRUE(question.contains(caption)) << question.toStdString();
        EXPECT_TRUE(question.contains(QString::fromUtf8(c.OpenWith))) << question.toStdString();
        EXPECT_FALSE(question.contains(QString::fromUtf8(c.Default), Qt::CaseInsensitive))
            << question.toStdString();
    }
}

// The 0x000a file is loaded first. The later file names only two keys, so OpenFile stays "Abrir",
// zoomToWidth is trimmed, and the empty Severity2 sets an empty text rather than keeping the old
// one.
TEST_F(LanguageFiles, MissingKeysKeepThePreviousLanguage) {
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/Pelo_00000a.lng"),
                            PathOf(QStringLiteral("Pelo_00000a.lng"))));
    ASSERT_TRUE(Manager->LoadLanguage(0x000a, true, false));
    WriteFile(QStringLiteral("Pelo_000407.lng"),
              "[Zoom]\nzoomToWidth=  An die &Breite anpassen  \n[Error]\nSeverity2=\n");
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, false));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
              QStringLiteral("Abrir"));
    EXPECT_EQ(Texts.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("An die &Breite anpassen"));
    EXPECT_EQ(Texts.Text(QStringLiteral("Error"), QStringLiteral("Severity2")), QString());
    EXPECT_EQ(Main.FCredit, QString()); // no "Credits": no credit line
    EXPECT_EQ(CatalogueLanguage(), clEnglish);
    // Loading the same file again reads nothing, unless forced.
    Texts.SetText(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth"), QStringLiteral("x"));
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, false));
    EXPECT_EQ(Texts.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("x"));
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, true));
    EXPECT_EQ(Texts.Text(QStringLiteral("Zoom"), QStringLiteral("zoomToWidth")),
              QStringLiteral("An die &Breite anpassen"));
}

// A load needs no valid file: 64 KiB of random bytes still loads and changes nothing. In the mixed
// file, unknown sections and keys, lines without '=', a broken header and non-ASCII key bytes are
// skipped without a log line. Values are trimmed and cut to at most MaxStringLength, and
// ampersands stay as written.
TEST_F(LanguageFiles, BadFilesLoadWhatTheyCan) {
    // Random bytes, then the same with one good line inside.
    QByteArray garbage(64 * 1024, '\0');
    // Seed 7 makes the bytes the same on every run.
    QRandomGenerator random(7);
    for (char& byte : garbage)
        byte = static_cast<char>(random.bounded(256));
    WriteFile(QStringLiteral("Pelo_000407.lng"), garbage);
    EXPECT_TRUE(Manager->LoadLanguage(0x0407, false, true));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("Stop")),
              QStringLiteral("Stop"));

    QByteArray odd = "[Unknown]\nStop=no\n[Actions]\nNotAKey=1\nStop=  Halt  \nStart=" +
                     QByteArray(100000, 'S') + "\nPause=&&&\nAbout=a&\n[Preferences]\n" +
                     "GroupShow=&\n\x01\x02\xff\xfe=broken\n[Actions\nZoom\n=\n";
    odd += garbage.left(1000);
    WriteFile(QStringLiteral("Pelo_000409.lng"), odd);
    EXPECT_TRUE(Manager->LoadLanguage(0x0409, false, true));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("Stop")),
              QStringLiteral("Halt"));
    EXPECT_LE(Texts.Text(QStringLiteral("Actions"), QStringLiteral("Start")).size(),
              TIniFile::MaxStringLength);
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("Pause")),
              QStringLiteral("&&&"));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("About")), QStringLiteral("a&"));
    EXPECT_EQ(Texts.Text(QStringLiteral("Preferences"), QStringLiteral("GroupShow")),
              QStringLiteral(" & "));
    EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();

    // Far too large for a language file: refused, with a box unless quiet.
    WriteFile(QStringLiteral("Pelo_000410.lng"),
              "[Actions]\nStop=Ferma\n" + QByteArray(2 * 1024 * 1024, 'x'));
    // The 2 MiB file is refused in both modes. Only the load that is not quiet logs the
    // invalid-data message, and the texts from the last good load remain.
    EXPECT_FALSE(Manager->LoadLanguage(0x0410, true, false));
    EXPECT_TRUE(Log.Lines().isEmpty());
    EXPECT_FALSE(Manager->LoadLanguage(0x0410, false, false));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("The data is invalid")));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("Stop")),
              QStringLiteral("Halt"));
}

} // namespace
