/*
 * Offers the languages the program can show and switches between them. The constructor builds a
 * pop-up menu of the system's locales, grouped by primary language; each entry keeps its index
 * into FLanguages, so every later lookup depends on that list being built first.
 * RefreshLanguageList fills the combo box with the built-in entry plus one entry per language file
 * found in the folders, keeping FPaths in step with the combo box's rows. Choosing a row, at start
 * through ChooseStartLanguage or later by the user, runs comboBoxLanguageChange, which loads the
 * file's texts into the text store and informs the main window. Menu entries create a new language
 * file from the texts now showing and open it for editing.
 */
#include "settings/language_manager.h"

#include <algorithm>
#include <map>
#include <set>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include "platform/ini_file.h"
#include "settings/editor_window.h"
#include "settings/file_handler.h"
#include "settings/main_window_link.h"
#include "settings/text_catalogue.h"
#include "settings/text_store.h"
#include "support/file_utilities.h"
#include "support/link_label.h"
#include "support/locale_ids.h"
#include "support/message_boxes.h"
#include "support/message_catalogue.h"
#include "support/prepare_file_for_write.h"
#include "support/system_error_text.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "support/wait_cursor.h"

#ifndef PELO_DATA_DIR
// The fallback used when the build defines no data folder.
#define PELO_DATA_DIR "/usr/local/share/pelo"
#endif

namespace {

// Always row 0 of the combo box; its FPaths slot holds the executable's path so that rows and
// paths keep the same indexes.
const QString InternalName = QStringLiteral("Internal (English)");
const QString LanguageSection = QStringLiteral("LanguageFile");

// The identifier a file name carries: six hexadecimal digits from its sixth character, or 0.
int IdOfFileName(const QString& FileName) {
    // LanguageFileBaseName(10) gives "Pelo_00000a.lng", and reading six characters from index 5
    // gives "00000a", which is 10 again. A name that is too short or has a non-hex character gives
    // 0, which LanguageIndexOf never matches.
    const QString digits = FileName.mid(5, 6);
    const auto isHexDigit = [](QChar C) {
        return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
    };
    if (digits.size() != 6 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
        return 0;
    return digits.toInt(nullptr, 16);
}

// Only the first character is changed; an empty text stays empty.
QString UpperFirst(QString Text) {
    if (!Text.isEmpty())
        Text[0] = Text[0].toUpper();
    return Text;
}

} // namespace

TLanguageManager::TLanguageManager(TMainWindowLink& MainWindow, TTextStore& Texts,
                                   QComboBox* comboBoxLanguage, QToolButton* btnLng,
                                   TKX_LinkLabel* kxLinkLabelFileName, QWidget* Parent)
    : QObject(Parent), FMainWindow(MainWindow), FTexts(Texts), FComboBox(comboBoxLanguage),
      FButton(btnLng), FLink(kxLinkLabelFileName), FParent(Parent),
      FFolders(DefaultLanguageFolders()) {
    // The default way EditLanguageFile opens a file; assigning another function changes how every
    // edit opens.
    OnOpenEditor = [this](const QString& Path) { return OpenInEditor(Path); };
    // Parented to Parent, so Qt deletes the menu together with that widget.
    FPopupMenuLng = new QMenu(Parent);
    // Must come before any list refresh or load, because LanguageIndexOf only finds ids that the
    // menus put into FLanguages.
    BuildLanguageMenus();
    if (FComboBox)
        connect(FComboBox, &QComboBox::activated, this, [this] { comboBoxLanguageChange(); });
    if (FButton)
        connect(FButton, &QToolButton::clicked, this, [this] { btnLngClick(); });
    if (FLink)
        connect(FLink, &TKX_LinkLabel::clicked, this, [this] { kxLinkLabelFileNameClick(); });
}

TLanguageManager::~TLanguageManager() = default;

// The order decides priority: the first folder holding a file wins in LanguageFileName and
// RefreshLanguageList, and CreateLanguageFile writes into the first writable one.
QStringList TLanguageManager::DefaultLanguageFolders() {
    QStringList folders{QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/pelo"),
                        // The installed data folder, also when the tree was installed elsewhere
                        // than the prefix it was configured for.
                        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pelo"),
                        QStringLiteral(PELO_DATA_DIR)};
    QStringList unique;
    for (const QString& folder : folders) {
        // cleanPath collapses "/bin/../share/pelo" to "/share/pelo", so a folder reached by two
        // routes is listed once, in its earlier position.
        const QString clean = QDir::cleanPath(folder);
        if (!folder.isEmpty() && !unique.contains(clean))
            unique += clean;
    }
    return unique;
}

void TLanguageManager::SetLanguageFolders(const QStringList& Folders) {
    FFolders = Folders;
}

QString TLanguageManager::LanguageFileBaseName(int Id) {
    // Lower-case hex, zero-padded to six digits, which is the form IdOfFileName reads back.
    return QString::asprintf("Pelo_%.6x.lng", static_cast<unsigned>(Id));
}

// The first folder that holds the file wins; without one, the path in the first folder is
// returned, which is where the file would be found, and with no folders the bare name is returned.
QString TLanguageManager::LanguageFileName(int Id) const {
    const QString base = LanguageFileBaseName(Id);
    for (const QString& folder : FFolders) {
        QString candidate = QDir(folder).filePath(base);
        if (IsExistingFile(candidate))
            return candidate;
    }
    return FFolders.isEmpty() ? base : QDir(FFolders.first()).filePath(base);
}

int TLanguageManager::LanguageIndexOf(int Id) const {
    // Id 0 is the result of an unreadable file name, so it never matches a language.
    if (Id == 0)
        return -1;
    for (std::size_t i = 0; i < FLanguages.size(); ++i)
        if (FLanguages[i].Id == Id)
            return static_cast<int>(i);
    return -1;
}

void TLanguageManager::BuildLanguageMenus() {
    // The system's locales as identifiers, in identifier order (the order the system lists them).
    std::set<int> ids;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        if (const int id = LanguageIdFromLocale(locale))
            ids.insert(id);

    struct TGroup {
        int Primary = 0;
        QString Name;
        std::vector<int> Ids;
    };
    std::map<int, TGroup> byPrimary;
    // The set is ordered, so the lowest id in each group gives the group its first name.
    for (const int id : ids) {
        TGroup& group = byPrimary[PrimaryLanguageOf(id)];
        if (group.Ids.empty()) {
            group.Primary = PrimaryLanguageOf(id);
            group.Name = LanguageIdDisplayName(id);
        }
        group.Ids.push_back(id);
    }
    std::vector<TGroup> groups;
    for (auto& [Primary, Group] : byPrimary) {
        // A group with regional variants is named by its primary language's native name, when the
        // system has one, capitalised.
        if (Group.Ids.size() > 1) {
            const QString native = UpperFirst(LanguageIdNativeName(Primary));
            if (!native.isEmpty())
                Group.Name = native;
        }
        groups.push_back(std::move(Group));
    }
    // stable_sort keeps groups with equal names in primary-language order.
    std::stable_sort(groups.begin(), groups.end(), [](const TGroup& A, const TGroup& B) {
        return QString::localeAwareCompare(A.Name, B.Name) < 0;
    });

    // The index saved in the action is the entry's position in FLanguages, which only grows, so it
    // stays valid for the object's lifetime.
    const auto addItem = [this](QMenu* Menu, const QString& Title, int Id) {
        QAction* item = Menu->addAction(Title);
        const int index = static_cast<int>(FLanguages.size());
        item->setData(index);
        FLanguages.push_back({Id, Title, item});
        connect(item, &QAction::triggered, this, [this, index] { CreateLanguageFile(index); });
    };
    for (const TGroup& group : groups) {
        if (group.Ids.size() < 2)
            continue;
        QMenu* sub = FPopupMenuLng->addMenu(group.Name);
        // The primary language gets an entry of its own even when the system lists only its
        // regional variants.
        addItem(sub, group.Name, group.Primary);
        sub->addSeparator();
        for (const int id : group.Ids)
            if (id != group.Primary)
                addItem(sub, LanguageIdDisplayName(id), id);
    }
    // Groups with a single id go into this shared submenu under the id's display name.
    QMenu* others = FPopupMenuLng->addMenu(QStringLiteral("+"));
    for (const TGroup& group : groups)
        if (group.Ids.size() == 1)
            addItem(others, LanguageIdDisplayName(group.Ids.front()), group.Ids.front());
}

void TLanguageManager::RefreshLanguageList() {
    // Everything is enabled first, and then languages that already have a file are disabled, so
    // the menu offers only languages without one.
    for (const TLanguage& language : FLanguages)
        language.Item->setEnabled(true);
    FComboBox->clear();
    FPaths.clear();
    FComboBox->addItem(InternalName);
    FPaths += QCoreApplication::applicationFilePath();
    {
        TWaitCursor wait;
        std::set<int> listed;
        for (const QString& folder : FFolders) {
            // Hidden files are included, and the name order decides which of two files for the
            // same id is met first within one folder.
            const QFileInfoList files = QDir(folder).entryInfoList(
                {QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDir::Name);
            for (const QFileInfo& file : files) {
                if (file.isDir() ||
                    file.suffix().compare(QLatin1String("lng"), Qt::CaseInsensitive) != 0)
                    continue;
                const int index = LanguageIndexOf(IdOfFileName(file.fileName()));
                // A language found in an earlier folder hides the same one further on.
                if (index < 0 || !listed.insert(FLanguages[index].Id).second)
                    continue;
                FLanguages[index].Item->setEnabled(false);
                FComboBox->addItem(FLanguages[index].Name);
                FPaths += file.absoluteFilePath();
            }
        }
    }
    int selected = -1;
    const QString active = FMainWindow.LanguageName();
    // Selection is by the main window's language name, compared without case; with no match the
    // row is -1, which clears the link.
    for (int i = 0; i < FComboBox->count(); ++i)
        if (FComboBox->itemText(i).compare(active, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    FComboBox->setCurrentIndex(selected);
    // Called directly because setCurrentIndex does not emit activated.
    comboBoxLanguageChange();
}

int TLanguageManager::SelectedIndex() const {
    return FComboBox->currentIndex();
}

QString TLanguageManager::SelectedPath() const {
    const int index = SelectedIndex();
    // An empty result means nothing is selected or the row has no path.
    return index >= 0 && index < FPaths.size() ? FPaths[index] : QString();
}

void TLanguageManager::SelectIndex(int Index) {
    // An index past the end clears the selection rather than being rejected.
    FComboBox->setCurrentIndex(Index < FComboBox->count() ? Index : -1);
    comboBoxLanguageChange();
}

void TLanguageManager::comboBoxLanguageChange() {
    const int index = FComboBox->currentIndex();
    // With no valid row, the link is cleared and the buttons are updated, so OK turns off.
    if (index < 0 || index >= FPaths.size()) {
        FLink->setText(QString());
        FLink->setToolTip(QString());
        if (OnUpdateButtons)
            OnUpdateButtons();
        return;
    }
    // The built-in row has no file to edit, so its link is disabled.
    FLink->setEnabled(index != 0);
    bool success = true;
    if (index == 0) {
        ApplyInternalTexts();
    } else {
        // LoadLanguage looks the file up again by its id, which finds the same file that
        // RefreshLanguageList listed, since both let the first folder win.
        success = LoadLanguage(IdOfFileName(QFileInfo(FPaths[index]).fileName()), false, false);
    }
    if (success) {
        const QString name = QFileInfo(FPaths[index]).fileName();
        FLink->setText(name);
        QString hint = FTexts.Text(LanguageSection, QStringLiteral("Edit"));
        // The file name goes into the tooltip only when the link is too narrow to show it.
        if (FLink->fontMetrics().horizontalAdvance(name) > FLink->width())
            hint = QStringLiteral("%1: %2").arg(hint, name);
        const QString credit = FMainWindow.CreditText();
        if (!credit.isEmpty())
            hint += u'\n' + credit;
        FLink->setToolTip(hint);
        if (OnUpdateButtons)
            OnUpdateButtons();
    } else {
        // On failure the selection is cleared, and the second call ends in the no-selection
        // branch, so this recursion goes one level deep.
        FComboBox->setCurrentIndex(-1);
        comboBoxLanguageChange();
    }
}

bool TLanguageManager::LoadLanguage(int Id, bool Quiet, bool Force) {
    const QString fileName = LanguageFileName(Id);
    const int index = LanguageIndexOf(Id);
    // Without Force, the file already loaded counts as loaded and is not read again;
    // ApplyInternalTexts clears FLoadedFile, so after it any file is reread.
    if (!Force && fileName == FLoadedFile)
        return true;
    const QString fileText = FTexts.Text(LanguageSection, QStringLiteral("LanguageFile"));
    // The checks run in this order: unknown id, missing file, oversized file. Each one fails
    // without touching the texts, and only shows a message when Quiet is false.
    if (index < 0) {
        if (!Quiet)
            ShowInformation({fileText,
                             QString::asprintf("%s: %.6x", SystemMessage(87).toUtf8().constData(),
                                               static_cast<unsigned>(Id)),
                             fileName});
        return false;
    }
    if (!IsExistingFile(fileName)) {
        if (!Quiet) {
            ShowInformation({fileText, SystemMessage(2), fileName});
            // The list is rebuilt so that the vanished file drops out of the combo box and its
            // menu entry is enabled again.
            RefreshLanguageList();
        }
        return false;
    }
    // A language file is a few kilobytes; anything this large is something else, and reading
    // it key by key would take long.
    if (QFileInfo(fileName).size() > MaxLanguageFileSize) {
        if (!Quiet)
            ShowInformation({fileText, SystemMessage(13), fileName});
        return false;
    }
    ApplyFile(fileName);
    FMainWindow.SetLanguage(Id, FLanguages[index].Name, false);
    FLoadedFile = fileName;
    // Messages follow the primary language, so every regional variant shares one catalogue.
    SelectCatalogue(CatalogueIndexForPrimaryLanguage(PrimaryLanguageOf(Id)));
    return true;
}

void TLanguageManager::ApplyFile(const QString& FileName) {
    const TIniFile ini(FileName);
    FMainWindow.SetCreditText(
        ini.ReadString(QStringLiteral("Main"), QStringLiteral("Credits"), QString()).trimmed());
    // Every text read first and set together: the windows show the language in one step.
    std::vector<QString> texts;
    // Each missing key falls back to the text now showing, which may be another file's text rather
    // than the built-in English.
    for (const TCatalogueEntry& entry : TextCatalogue())
        texts.push_back(ini.ReadString(QString::fromLatin1(entry.Section),
                                       QString::fromLatin1(entry.Key), FTexts.Text(entry))
                            .trimmed());
    FTexts.SetTexts(std::move(texts));
}

void TLanguageManager::ApplyInternalTexts() {
    FLoadedFile.clear();
    FTexts.SetInternalTexts();
    FMainWindow.ApplyInternalTexts();
}

void TLanguageManager::ChooseStartLanguage(int LanguageId, bool Internal,
                                           bool SettingsFileExisted) {
    // Id 0 and the internal flag both mean the built-in texts, and no file is tried.
    if (Internal || LanguageId == 0) {
        ApplyInternalTexts();
    } else {
        // A settings file without a language of its own names the user's language: without a
        // file for it, the built-in texts serve without a word.
        const bool ownLanguageMissing =
            LanguageId == UserDefaultLanguageId() && !IsExistingFile(LanguageFileName(LanguageId));
        // Without a settings file, or for the user's own language with no file, a failure stays
        // silent.
        const bool quiet = !SettingsFileExisted || ownLanguageMissing;
        // The regional language is tried first, then quietly its primary language, then the
        // built-in texts.
        if (!LoadLanguage(LanguageId, quiet, false) &&
            !LoadLanguage(PrimaryLanguageOf(LanguageId), true, false)) {
            ApplyInternalTexts();
        }
    }
    // Also selects the matching row; because LoadLanguage skips the file just loaded, that
    // selection does not read it again.
    RefreshLanguageList();
}

void TLanguageManager::btnLngClick() {
    // The button stays pressed while the modal menu is open, and the menu opens at the button's
    // bottom-left corner.
    FButton->setDown(true);
    FPopupMenuLng->exec(FButton->mapToGlobal(FButton->rect().bottomLeft()));
    FButton->setDown(false);
}

void TLanguageManager::CreateLanguageFile(int LanguageIndex) {
    if (LanguageIndex < 0 || LanguageIndex >= static_cast<int>(FLanguages.size()))
        return;
    const int id = FLanguages[LanguageIndex].Id;
    const QString name = StripAccel(FLanguages[LanguageIndex].Name);
    // A file that already exists in any folder is not overwritten: the list is refreshed, which
    // disables the entry, and a beep is given instead.
    if (IsExistingFile(LanguageFileName(id))) {
        RefreshLanguageList();
        MessageBeep();
        return;
    }
    // A new file goes to the first folder the program may write.
    QString fileName;
    for (const QString& folder : FFolders)
        if (QDir().mkpath(folder) && QFileInfo(folder).isWritable()) {
            fileName = QDir(folder).filePath(LanguageFileBaseName(id));
            break;
        }
    if (fileName.isEmpty())
        fileName = LanguageFileName(id);

    const auto text = [this](const char* Key) {
        return FTexts.Text(LanguageSection, QString::fromLatin1(Key));
    };
    const QStringList lines{
        QStringLiteral("%1 '%2'").arg(text("OnCreate"), name),
        QStringLiteral("%1 '%2'%3")
            .arg(text("BasedOn"), FMainWindow.LanguageName(), text("QuestionMark")),
        QString(),
        QStringLiteral("(%1: %2)").arg(text("LanguageFile"), fileName),
        QString(),
        text("SendIt"),
    };
    if (!AskYesNo(lines, FMainWindow.ApplicationTitle(), false, true))
        return;
    if (!PrepareFileForWrite(fileName))
        return;
    try {
        WriteLanguageFile(fileName, name, id);
    } catch (const EIniFileException& error) {
        ShowError({QString::fromStdString(error.Message())});
        return;
    }
    RefreshLanguageList();
    // Force rereads the file even if the name matches the one loaded, so the new file's texts take
    // over.
    LoadLanguage(id, false, true);
    EditLanguageFile(fileName);
}

void TLanguageManager::WriteLanguageFile(const QString& FileName, const QString& Name, int Id) {
    const TRegisteredOwner owner = GetRegisteredOwner();
    QString names = QStringLiteral("?");
    // The credit names the owner, then the organisation in brackets: "A" and "B" give "A (B)", an
    // empty owner with "B" gives "B", and a failed lookup gives "?". The date follows, as
    // yyyy.MM.dd.
    if (owner.Success) {
        names = owner.Owner;
        if (!owner.Organization.isEmpty())
            names = names.isEmpty() ? owner.Organization
                                    : names + QStringLiteral(" (%1)").arg(owner.Organization);
    }
    TIniFile ini(FileName);
    const QString main = QStringLiteral("Main");
    ini.WriteString(main, QStringLiteral("Credits"),
                    names + u' ' + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    ini.WriteString(main, QStringLiteral("Language"), Name);
    ini.WriteInteger(main, QStringLiteral("ID"), Id);
    // Every catalogue entry is written with the text now showing, so the new file starts as a copy
    // of the current language, as the prompt's BasedOn line says.
    for (const TCatalogueEntry& entry : TextCatalogue())
        ini.WriteString(QString::fromLatin1(entry.Section), QString::fromLatin1(entry.Key),
                        FTexts.Text(entry));
}

void TLanguageManager::kxLinkLabelFileNameClick() {
    // With no row selected there is no file to edit, so only a beep is given.
    if (SelectedIndex() < 0) {
        MessageBeep();
        return;
    }
    EditLanguageFile(SelectedPath());
}

void TLanguageManager::EditLanguageFile(const QString& Path) {
    if (Path.isEmpty()) {
        MessageBeep();
        return;
    }
    const QString fileText = FTexts.Text(LanguageSection, QStringLiteral("LanguageFile"));
    const QString caption = FTexts.Text(LanguageSection, QStringLiteral("Edit"));
    if (!IsExistingFile(Path)) {
        ShowInformation({fileText, SystemMessage(2), Path}, caption);
        return;
    }
    // When the hook opens the file, nothing more is shown; otherwise a message names the file with
    // the ".ini" and ".txt" extensions.
    if (OnOpenEditor && OnOpenEditor(Path))
        return;
    ShowInformation(
        {fileText, SystemMessage(1155),
         QStringLiteral("%1 (%2; %3)").arg(Path, QStringLiteral(".ini"), QStringLiteral(".txt"))},
        caption);
}

bool TLanguageManager::OpenInEditor(const QString& Path) {
    // A window already showing a file of this name is brought to the front instead of a second
    // editor being opened.
    if (RaiseWindowShowing(QFileInfo(Path).fileName()))
        return true;
    // The file is handed to the desktop only when some application is registered for it, so a
    // false result leads EditLanguageFile to show its message.
    return DesktopHasApplicationFor(Path) && QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}
