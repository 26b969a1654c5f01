/*
 * Exercises TLanguageManager through LanguageFixture. Each test writes or copies language files
 * into the fixture's temporary folder and makes the manager scan, load, create or edit them. It
 * then checks the combo box, the link label, the create-menu items, the main window's language
 * fields and the text store. Boxes are logged instead of shown, so tests assert on the logged
 * lines and their order. The last test uses a separate manager without the editor callback,
 * together with a URL handler and a scripted xdg-mime, to see how the manager's own opening path
 * reports a missing application.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "language_fixture.h"
#include "platform/ini_file.h"
#include "support/locale_ids.h"

namespace {

using LanguageManager = LanguageFixture;

TEST_F(LanguageManager, ListsFilesByTheLocaleTheirNameCarries) {
    WriteFile(QStringLiteral("Pelo_000407.lng"), "[Main]\n");
    WriteFile(QStringLiteral("Pelo_000409.LNG"), "[Main]\n");
    WriteFile(QStringLiteral("Pelo_00beef.lng"), "[Main]\n"); // no such locale
    WriteFile(QStringLiteral("Pelo_zzzzzz.lng"), "[Main]\n"); // not hexadecimal
    WriteFile(QStringLiteral("Pelo_0x0410.lng"), "[Main]\n");
    WriteFile(QStringLiteral("Pelo_+00410.lng"), "[Main]\n");
    WriteFile(QStringLiteral("Pelo_000410.txt"), "[Main]\n");
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("Pelo_000416.lng")));
    Manager->RefreshLanguageList();

    EXPECT_EQ(ComboTexts(),
              QStringList({QStringLiteral("Internal (English)"), QStringLiteral("German (Germany)"),
                           QStringLiteral("English (United States)")}));
    EXPECT_EQ(Combo->currentIndex(), 0); // the active language
    // With the built-in entry chosen, the selected path is the executable itself, and the link
    // shows its file name, disabled.
    EXPECT_EQ(Manager->SelectedPath(), QCoreApplication::applicationFilePath());
    EXPECT_EQ(Link->text(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_FALSE(Link->isEnabled());
    ASSERT_TRUE(Language(0x0407) && Language(0x0409) && Language(0x0410) && Language(0x0416));
    // A language that already has a file gets a disabled create item. 0x0410 and 0x0416 stay
    // enabled because neither the odd names nor the folder count as files.
    EXPECT_FALSE(Language(0x0407)->Item->isEnabled());
    EXPECT_FALSE(Language(0x0409)->Item->isEnabled());
    EXPECT_TRUE(Language(0x0410)->Item->isEnabled());
    EXPECT_TRUE(Language(0x0416)->Item->isEnabled());
    // Unknown and zero ids give -1, which Language() turns into null.
    EXPECT_EQ(Manager->LanguageIndexOf(0xbeef), -1);
    EXPECT_EQ(Manager->LanguageIndexOf(0), -1);

    // Removing the German file and rescanning enables its create item again and leaves two combo
    // entries.
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("Pelo_000407.lng"))));
    Manager->RefreshLanguageList();
    EXPECT_TRUE(Language(0x0407)->Item->isEnabled());
    EXPECT_EQ(ComboTexts().size(), 2);
}

TEST_F(LanguageManager, MenusGroupLanguagesWithSeveralLocales) {
    // German has several locales: a sub-menu named in German, with the language alone first.
    const TLanguageManager::TLanguage* german = Language(0x0007);
    ASSERT_TRUE(german);
    EXPECT_EQ(german->Name, QStringLiteral("Deutsch"));
    const auto* sub = qobject_cast<QMenu*>(german->Item->parent());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), QStringLiteral("Deutsch"));
    const QList<QAction*> items = sub->actions();
    // At least three actions: the plain language, a separator, then one or more of its locales.
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[0], german->Item);
    EXPECT_TRUE(items[1]->isSeparator());
    // Every item's data is its index in the list.
    for (std::size_t i = 0; i < Manager->Languages().size(); ++i)
        EXPECT_EQ(Manager->Languages()[i].Item->data().toInt(), static_cast<int>(i));
    // Languages with one locale go under "+".
    const QList<QAction*> top = Manager->popupMenuLng()->actions();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.last()->text(), QStringLiteral("+"));
}

TEST_F(LanguageManager, CreatedFileLoadsBackTheTextsItWasMadeFrom) {
    // Texts of some other language, with accelerators and blanks where captions have them.
    for (const TCatalogueEntry& entry : TextCatalogue()) {
        // Each text is unique per section and key, so a wrong mapping on reload changes the
        // compared list. Keys starting with "Group" also get leading and trailing blanks, which
        // the round trip must keep.
        QString text = QStringLiteral("T-%1-%2 &x").arg(entry.Section, entry.Key);
        if (QLatin1String(entry.Key).startsWith(QLatin1String("Group")))
            text = u' ' + text + u' ';
        Texts.SetText(QLatin1String(entry.Section), QLatin1String(entry.Key), text);
    }
    const QStringList shown = AllTexts();
    // The window claims a non-internal Italian language, which the confirmation question names as
    // the source of the new file.
    Main.SetLanguage(0x0410, QStringLiteral("Italian (Italy)"), false);

    // Creating for the German entry is expected to write the file into the language folder, open
    // it in the editor, switch the window to German and add German to the combo.
    Manager->CreateLanguageFile(Manager->LanguageIndexOf(0x0407));
    const QString file = PathOf(QStringLiteral("Pelo_000407.lng"));
    ASSERT_TRUE(QFile::exists(file)) << Log.Text().toStdString();
    EXPECT_EQ(Edited, QStringList{file});
    EXPECT_EQ(Main.FId, 0x0407);
    EXPECT_EQ(Main.FName, QStringLiteral("German (Germany)"));
    EXPECT_FALSE(Main.FInternal);
    EXPECT_EQ(Manager->LoadedFile(), file);
    EXPECT_EQ(ComboTexts().last(), QStringLiteral("German (Germany)"));

    // The question is built from the store's own texts, which is why the made-up strings appear in
    // it. The log also records the unattended yes answer.
    const QString question = Log.Text();
    EXPECT_TRUE(question.contains(QStringLiteral("T-LanguageFile-OnCreate &x 'German (Germany)'")));
    EXPECT_TRUE(question.contains(QStringLiteral(
        "T-LanguageFile-BasedOn &x 'Italian (Italy)'T-LanguageFile-QuestionMark &x")));
    EXPECT_TRUE(
        question.contains(QStringLiteral("(T-LanguageFile-LanguageFile &x: ") + file + u')'));
    EXPECT_TRUE(question.contains(QStringLiteral("-> \"Auto-Yes\" (6)")));

    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Language"), QString()),
              QStringLiteral("German (Germany)"));
    // 1031 is 0x0407 written in decimal.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("ID"), 0), 1031);
    EXPECT_TRUE(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Credits"), QString())
                    .endsWith(QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"))));

    // The built-in texts are restored first, so the comparison passes only if loading the file
    // brings back every changed text.
    UseInternalTexts();
    ASSERT_TRUE(Manager->LoadLanguage(0x0407, true, true));
    EXPECT_EQ(AllTexts(), shown);

    // A second creation of the same language only refreshes the list.
    Edited.clear();
    Manager->CreateLanguageFile(Manager->LanguageIndexOf(0x0407));
    EXPECT_TRUE(Edited.isEmpty());
}

// -1 and Languages().size() are the first invalid indexes on each side. Neither may write a file,
// log a box or open the editor.
TEST_F(LanguageManager, CreationOutsideTheListDoesNothing) {
    Manager->CreateLanguageFile(-1);
    Manager->CreateLanguageFile(static_cast<int>(Manager->Languages().size()));
    EXPECT_TRUE(Edited.isEmpty());
    EXPECT_TRUE(Log.Lines().isEmpty());
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

TEST_F(LanguageManager, MissingOrUnknownLanguagesAreReported) {
    // A missing file gives one box of three logged lines: the title, the reason and the expected
    // path.
    EXPECT_FALSE(Manager->LoadLanguage(0x0407, false, false));
    QStringList lines = Log.Lines();
    ASSERT_EQ(lines.size(), 3) << Log.Text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Language file")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" The file was not found")));
    EXPECT_TRUE(lines[2].endsWith(PathOf(QStringLiteral("Pelo_000407.lng"))));

    // The file exists, but its name carries no known locale. Loading fails with the hexadecimal
    // part in the message, and the store keeps the built-in "Open".
    WriteFile(QStringLiteral("Pelo_00beef.lng"), "[Actions]\nOpenFile=x\n");
    EXPECT_FALSE(Manager->LoadLanguage(0xbeef, false, false));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("The parameter is incorrect: 00beef")));
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
              QStringLiteral("Open"));

    const int before = static_cast<int>(Log.Lines().size());
    // No file exists for 0x0408. With the second argument true, the failure adds no log lines.
    EXPECT_FALSE(Manager->LoadLanguage(0x0408, true, false));
    EXPECT_EQ(Log.Lines().size(), before); // quiet
}

TEST_F(LanguageManager, StartLanguageChoice) {
    // The settings file named no language: the user's own, which has no file here.
    Manager->ChooseStartLanguage(UserDefaultLanguageId(), false, true);
    EXPECT_TRUE(Log.Lines().isEmpty()) << Log.Text().toStdString();
    EXPECT_TRUE(Main.FInternal);
    EXPECT_EQ(Combo->currentIndex(), 0);

    // A language the file names but which is gone: reported, then the built-in texts.
    Manager->ChooseStartLanguage(0x0407, false, true);
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("Pelo_000407.lng")));
    EXPECT_TRUE(Main.FInternal);

    // Spanish of Argentina without its own file: the file of Spanish alone, quietly.
    QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/Pelo_00000a.lng"),
                PathOf(QStringLiteral("Pelo_00000a.lng")));
    const int before = static_cast<int>(Log.Lines().size());
    Manager->ChooseStartLanguage(0x2c0a, false, false);
    EXPECT_EQ(Log.Lines().size(), before);
    EXPECT_FALSE(Main.FInternal);
    EXPECT_EQ(Main.FId, 0x000a);
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
              QStringLiteral("Abrir"));
    EXPECT_EQ(CatalogueLanguage(), clSpanish);
    EXPECT_EQ(Combo->currentText(), Main.FName);

    // With the second argument true, the built-in texts are chosen even though the Spanish file is
    // now in the folder.
    Manager->ChooseStartLanguage(0x000a, true, true);
    EXPECT_TRUE(Main.FInternal);
    EXPECT_EQ(Texts.Text(QStringLiteral("Actions"), QStringLiteral("OpenFile")),
              QStringLiteral("Open"));
}

TEST_F(LanguageManager, ComboChoiceAndLinkHint) {
    QFile::copy(QStringLiteral(PELO_TEST_LANGUAGE_DIR "/Pelo_000016.lng"),
                PathOf(QStringLiteral("Pelo_000016.lng")));
    Manager->RefreshLanguageList();
    ASSERT_EQ(Combo->count(), 2);
    const int updates = ButtonUpdates;
    // Selecting calls OnUpdateButtons and takes the window's language name from the loaded file.
    Manager->SelectIndex(1);
    EXPECT_GT(ButtonUpdates, updates);
    EXPECT_EQ(Main.FName, QStringLiteral("Português"));
    EXPECT_TRUE(Link->isEnabled());
    EXPECT_EQ(Link->text(), QStringLiteral("Pelo_000016.lng"));
    EXPECT_EQ(Link->toolTip(), QStringLiteral("Editar o arquivo de idioma\nVarnholt 2026.12.15"));
    // Clicking the link passes the loaded file to OnOpenEditor.
    Manager->kxLinkLabelFileNameClick();
    EXPECT_EQ(Edited, QStringList{PathOf(QStringLiteral("Pelo_000016.lng"))});

    Manager->SelectIndex(0);
    EXPECT_TRUE(Main.FInternal);
    EXPECT_FALSE(Link->isEnabled());
    EXPECT_TRUE(Manager->LoadedFile().isEmpty());

    // The file vanished: the choice fails and nothing stays selected.
    ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("Pelo_000016.lng"))));
    // The test calls the change handler itself after setting the index. The handler finds the file
    // gone, clears the selection to -1 and empties the link.
    Combo->setCurrentIndex(1);
    Manager->comboBoxLanguageChange();
    EXPECT_EQ(Combo->currentIndex(), -1);
    EXPECT_TRUE(Link->text().isEmpty());
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("The file was not found")));
}

} // namespace

namespace {

TEST_F(LanguageManager, EditingReportsMissingFilesAndMissingEditors) {
    // For a missing file, one box of four lines is expected, with the title first and the reason
    // third.
    Manager->EditLanguageFile(PathOf(QStringLiteral("Pelo_000407.lng")));
    QStringList lines = Log.Lines();
    ASSERT_EQ(lines.size(), 4) << Log.Text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Edit language file")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" The file was not found")));
    EXPECT_TRUE(Edited.isEmpty());

    WriteFile(QStringLiteral("Pelo_000407.lng"), "[Main]\n");
    // With a callback that fails, the manager is expected to report that no application handles
    // the file. The second box's last line is the path followed by the suggested extensions.
    Manager->OnOpenEditor = [](const QString&) { return false; };
    Manager->EditLanguageFile(PathOf(QStringLiteral("Pelo_000407.lng")));
    lines = Log.Lines();
    ASSERT_EQ(lines.size(), 8) << Log.Text().toStdString();
    EXPECT_TRUE(
        lines[6].endsWith(QStringLiteral(" No application is associated with this kind of file")));
    EXPECT_TRUE(lines[7].endsWith(PathOf(QStringLiteral("Pelo_000407.lng")) +
                                  QStringLiteral(" (.ini; .txt)")));

    // Without a selection the link only beeps.
    Combo->setCurrentIndex(-1);
    Manager->kxLinkLabelFileNameClick();
    EXPECT_EQ(Log.Lines().size(), 8);
}

} // namespace

namespace {

// An xdg-mime of our own, first on PATH for one test, running Script.
class TFakeXdgMime {
public:
    // Writes Script after a shell line into a file named xdg-mime in its own temporary folder. It
    // then makes the file executable for the owner and puts that folder first on PATH, so a lookup
    // of xdg-mime by name finds it while the object lives.
    explicit TFakeXdgMime(const QByteArray& Script) : FOldPath(qgetenv("PATH")) {
        QFile file(FDir.filePath(QStringLiteral("xdg-mime")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + Script);
        file.close();
        EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(FDir.path()) + ':' + FOldPath);
    }
    // PATH is restored in the destructor body, which runs before FDir removes the script's folder.
    ~TFakeXdgMime() { qputenv("PATH", FOldPath); }
    // Copying is deleted, so only one object restores the saved PATH.
    TFakeXdgMime(const TFakeXdgMime&) = delete;
    TFakeXdgMime& operator=(const TFakeXdgMime&) = delete;

private:
    QTemporaryDir FDir;
    QByteArray FOldPath;
};

// Takes the files the program asks the desktop to open and reports success at once, as the
// desktop's opener does as soon as it starts, whether or not it finds an application.
class TUrlOpener : public QObject {
    Q_OBJECT
public:
    // Registering for the file scheme makes QDesktopServices::openUrl call the Open slot for local
    // files. The slot name must match the string given here, which is why the class needs Q_OBJECT
    // and the moc include at the end of the file.
    TUrlOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~TUrlOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& Url) { Opened += Url; }
};

TEST_F(LanguageManager, EditingWithNoApplicationForTheFileShowsTheNoApplicationBox) {
    WriteFile(QStringLiteral("Pelo_000407.lng"), "[Main]\n");
    const QString file = PathOf(QStringLiteral("Pelo_000407.lng"));
    // The opening itself, as the program does it, not the fixture's stand-in.
    TLanguageManager manager(Main, Texts, Combo, Button, Link, &Window);
    TUrlOpener opener;
    struct Case {
        const char* Name;
        QByteArray Script;
        bool Opened;
    };
    // The first three scripts give no usable application: no output, a failing exit, or a hang.
    // Only the last names one, and only then is the file expected to reach the URL handler.
    const Case cases[] = {
        {"no default application", "exit 0\n", false},
        {"the query fails", "echo editor.desktop; exit 1\n", false},
        {"the query hangs", "exec sleep 30\n", false},
        {"a text editor", "echo editor.desktop\n", true},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case's script is on PATH for that iteration only.
        const TFakeXdgMime xdgMime(c.Script);
        opener.Opened.clear();
        // Only lines logged after this point count, so a box from an earlier case cannot satisfy a
        // later one.
        const qsizetype boxesBefore = Log.Lines().size();
        QElapsedTimer clock;
        clock.start();
        manager.EditLanguageFile(file);
        // The hanging script sleeps 30 seconds. Finishing within 10 seconds means the query is
        // given up rather than waited for.
        EXPECT_LT(clock.elapsed(), 10000) << c.Name;
        const bool box =
            Log.Lines()
                .mid(boxesBefore)
                .join(u'\n')
                .contains(QStringLiteral("No application is associated with this kind of file"));
        // A box is expected exactly when nothing was opened.
        EXPECT_EQ(box, !c.Opened) << c.Name;
        EXPECT_EQ(opener.Opened, c.Opened ? QList<QUrl>{QUrl::fromLocalFile(file)} : QList<QUrl>())
            << c.Name;
    }
}

} // namespace

#include "language_manager_test.moc"
