// The one store of the texts the user sees: every catalogue entry and nothing else, found
// whatever the case, with one change signal for a whole language.
#include <gtest/gtest.h>

#include "settings/text_catalogue.h"
#include "settings/text_store.h"

namespace {

// Each test gets a fresh store and a counter that the store's Changed signal raises, so a test can
// assert exactly how many signals its calls caused.
class TextStore : public testing::Test {
protected:
    TextStore() {
        // Connecting in the constructor, before any test body runs, means the counter sees every
        // emission, including one from the very first SetText.
        QObject::connect(&Texts, &TTextStore::Changed, [this] { ++Changes; });
    }

    TTextStore Texts;
    int Changes = 0;
};

// Uses the overload that takes a catalogue entry and compares it with that entry's UTF-8 English;
// the key is streamed so a failure names the entry.
TEST_F(TextStore, StartsWithTheBuiltInEnglishOfEveryEntry) {
    for (const TCatalogueEntry& entry : TextCatalogue())
        EXPECT_EQ(Texts.Text(entry), QString::fromUtf8(entry.English)) << entry.Key;
}

TEST_F(TextStore, FindsEntriesWhateverTheCaseAndIgnoresOthers) {
    struct Case {
        const char* Section;
        const char* Key;
        const char* Expected;
    };
    const Case cases[] = {
        {"Actions", "OpenFile", "Open"},
        {"ACTIONS", "openfile", "Open"},
        {"preferences", "button_ok", "Ok"},
        {"Main", "Credits", ""},      // identity keys of a language file are not texts
        {"Actions", "NoSuchKey", ""}, // nor anything the catalogue does not list
        {"NoSuchSection", "OpenFile", ""},
    };
    // An empty Expected means the lookup must give an empty string, which covers identity keys,
    // unknown keys and unknown sections alike.
    for (const Case& c : cases)
        EXPECT_EQ(Texts.Text(QLatin1String(c.Section), QLatin1String(c.Key)),
                  QLatin1String(c.Expected))
            << c.Section << "/" << c.Key;

    // Writes to a key the catalogue lacks, or to an identity key, are dropped: reading them back
    // stays empty and Changes stays 0, so a rejected write emits no signal either.
    Texts.SetText(QStringLiteral("Actions"), QStringLiteral("NoSuchKey"), QStringLiteral("x"));
    Texts.SetText(QStringLiteral("Main"), QStringLiteral("Credits"), QStringLiteral("x"));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("NoSuchKey")), QString());
    EXPECT_EQ(Texts.Text(QStringLiteral("Main"), QStringLiteral("Credits")), QString());
    EXPECT_EQ(Changes, 0);
}

TEST_F(TextStore, GroupCaptionsKeepOneBlankEachSide) {
    struct Case {
        const char* Key;
        const char* Value;
        const char* Stored;
    };
    const Case cases[] = {
        {"GroupShow", "   Anzeigen  ", " Anzeigen "},
        {"GroupShow", "Anzeigen", " Anzeigen "},
        {"GroupShow", "", "  "},
        {"Loop", "  &Endlos ", "  &Endlos "}, // only group captions
    };
    // The cases run in order on one store, so each GroupShow write replaces the one before. For
    // example, "   Anzeigen  " is trimmed to "Anzeigen" and stored as " Anzeigen ", and an empty
    // caption becomes two blanks. Loop is not a group caption, so its blanks are kept as given.
    for (const Case& c : cases) {
        Texts.SetText(QStringLiteral("Preferences"), QLatin1String(c.Key),
                      QString::fromUtf8(c.Value));
        EXPECT_EQ(Texts.Text(QStringLiteral("Preferences"), QLatin1String(c.Key)),
                  QString::fromUtf8(c.Stored))
            << c.Key << " '" << c.Value << "'";
    }
}

TEST_F(TextStore, ChangedOncePerChangeAndNeverForTheSameTexts) {
    Texts.SetText(QStringLiteral("Actions"), QStringLiteral("Stop"), QStringLiteral("Halt"));
    EXPECT_EQ(Changes, 1);
    // The same key in other case with the same value neither counts as new nor emits, so lookup
    // ignores case and an unchanged text is not a change.
    Texts.SetText(QStringLiteral("actions"), QStringLiteral("stop"), QStringLiteral("Halt"));
    EXPECT_EQ(Changes, 1);

    // A whole language at once: one signal.
    std::vector<QString> language;
    // Builds one value per entry in catalogue order, "L-" plus the key. SetTexts takes the values
    // by position, which is why Zoom/zoom100 reads back as "L-zoom100".
    for (const TCatalogueEntry& entry : TextCatalogue())
        language.push_back(QStringLiteral("L-") + QLatin1String(entry.Key));
    Texts.SetTexts(language);
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Texts.Text(QStringLiteral("Zoom"), QStringLiteral("zoom100")),
              QStringLiteral("L-zoom100"));
    // Group captions get their one blank each side in a bulk load too.
    EXPECT_EQ(Texts.Text(QStringLiteral("Preferences"), QStringLiteral("GroupShow")),
              QStringLiteral(" L-GroupShow "));
    Texts.SetTexts(language);
    EXPECT_EQ(Changes, 2);

    // Going back to the built-in English emits once, and only when some text actually differs; the
    // second call finds nothing to change.
    Texts.SetInternalTexts();
    EXPECT_EQ(Changes, 3);
    for (const TCatalogueEntry& entry : TextCatalogue())
        EXPECT_EQ(Texts.Text(entry), QString::fromUtf8(entry.English)) << entry.Key;
    Texts.SetInternalTexts();
    EXPECT_EQ(Changes, 3);
}

} // namespace
