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
#include "support/link_label.h"
#include "support/locale_ids.h"
#include "support/message_boxes.h"
#include "support/message_catalogue.h"
#include "support/utilities.h"
#include "support/wait_cursor.h"

#ifndef PELO_DATA_DIR
#define PELO_DATA_DIR "/usr/local/share/pelo"
#endif

namespace {

const QString InternalName = QStringLiteral("Internal (English)");
const QString LanguageSection = QStringLiteral("LanguageFile");

// The identifier a file name carries: six hexadecimal digits from its sixth character, or 0.
int IdOfFileName(const QString& FileName) {
    const QString Digits = FileName.mid(5, 6);
    const auto IsHexDigit = [](QChar C) {
        return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
    };
    if (Digits.size() != 6 || !std::all_of(Digits.begin(), Digits.end(), IsHexDigit))
        return 0;
    return Digits.toInt(nullptr, 16);
}

QString UpperFirst(QString Text) {
    if (!Text.isEmpty())
        Text[0] = Text[0].toUpper();
    return Text;
}

// Group captions of the preferences window are shown with one blank each side.
bool IsGroupCaption(const TCatalogueEntry& Entry) {
    return QLatin1String(Entry.Section) == QLatin1String("Preferences") &&
           QLatin1String(Entry.Key).startsWith(QLatin1String("Group"));
}

} // namespace

TLanguageManager::TLanguageManager(TMainWindowLink& MainWindow, QComboBox* comboBoxLanguage,
                                   QToolButton* btnLng, TKX_LinkLabel* kxLinkLabelFileName,
                                   QWidget* Parent)
    : QObject(Parent), FMainWindow(MainWindow), FComboBox(comboBoxLanguage), FButton(btnLng),
      FLink(kxLinkLabelFileName), FParent(Parent), FFolders(DefaultLanguageFolders()) {
    OnOpenEditor = [this](const QString& Path) { return OpenInEditor(Path); };
    FPopupMenuLng = new QMenu(Parent);
    BuildLanguageMenus();
    if (FComboBox)
        connect(FComboBox, &QComboBox::activated, this, [this] { comboBoxLanguageChange(); });
    if (FButton)
        connect(FButton, &QToolButton::clicked, this, [this] { btnLngClick(); });
    if (FLink)
        connect(FLink, &TKX_LinkLabel::clicked, this, [this] { kxLinkLabelFileNameClick(); });
}

TLanguageManager::~TLanguageManager() = default;

QStringList TLanguageManager::DefaultLanguageFolders() {
    QStringList Folders{QCoreApplication::applicationDirPath(),
                        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/pelo"),
                        // The installed data folder, also when the tree was installed elsewhere
                        // than the prefix it was configured for.
                        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/pelo"),
                        QStringLiteral(PELO_DATA_DIR)};
    QStringList Unique;
    for (const QString& Folder : Folders) {
        const QString Clean = QDir::cleanPath(Folder);
        if (!Folder.isEmpty() && !Unique.contains(Clean))
            Unique += Clean;
    }
    return Unique;
}

void TLanguageManager::SetLanguageFolders(const QStringList& Folders) {
    FFolders = Folders;
}

QString TLanguageManager::LanguageFileBaseName(int Id) {
    return QString::asprintf("Pelo_%.6x.lng", static_cast<unsigned>(Id));
}

QString TLanguageManager::LanguageFileName(int Id) const {
    const QString Base = LanguageFileBaseName(Id);
    for (const QString& Folder : FFolders) {
        const QString Candidate = QDir(Folder).filePath(Base);
        if (IsExistingFile(Candidate))
            return Candidate;
    }
    return FFolders.isEmpty() ? Base : QDir(FFolders.first()).filePath(Base);
}

int TLanguageManager::LanguageIndexOf(int Id) const {
    if (Id == 0)
        return -1;
    for (std::size_t I = 0; I < FLanguages.size(); ++I)
        if (FLanguages[I].Id == Id)
            return static_cast<int>(I);
    return -1;
}

void TLanguageManager::BuildLanguageMenus() {
    // The system's locales as identifiers, in identifier order (the order the system lists them).
    std::set<int> Ids;
    for (const QLocale& Locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        if (const int Id = LanguageIdFromLocale(Locale))
            Ids.insert(Id);

    struct TGroup {
        int Primary = 0;
        QString Name;
        std::vector<int> Ids;
    };
    std::map<int, TGroup> ByPrimary;
    for (const int Id : Ids) {
        TGroup& Group = ByPrimary[PrimaryLanguageOf(Id)];
        if (Group.Ids.empty()) {
            Group.Primary = PrimaryLanguageOf(Id);
            Group.Name = LanguageIdDisplayName(Id);
        }
        Group.Ids.push_back(Id);
    }
    std::vector<TGroup> Groups;
    for (auto& [Primary, Group] : ByPrimary) {
        if (Group.Ids.size() > 1) {
            const QString Native = UpperFirst(LanguageIdNativeName(Primary));
            if (!Native.isEmpty())
                Group.Name = Native;
        }
        Groups.push_back(std::move(Group));
    }
    std::stable_sort(Groups.begin(), Groups.end(), [](const TGroup& A, const TGroup& B) {
        return QString::localeAwareCompare(A.Name, B.Name) < 0;
    });

    const auto AddItem = [this](QMenu* Menu, const QString& Title, int Id) {
        QAction* Item = Menu->addAction(Title);
        const int Index = static_cast<int>(FLanguages.size());
        Item->setData(Index);
        FLanguages.push_back({Id, Title, Item});
        connect(Item, &QAction::triggered, this, [this, Index] { CreateLanguageFile(Index); });
    };
    for (const TGroup& Group : Groups) {
        if (Group.Ids.size() < 2)
            continue;
        QMenu* Sub = FPopupMenuLng->addMenu(Group.Name);
        AddItem(Sub, Group.Name, Group.Primary);
        Sub->addSeparator();
        for (const int Id : Group.Ids)
            if (Id != Group.Primary)
                AddItem(Sub, LanguageIdDisplayName(Id), Id);
    }
    QMenu* Others = FPopupMenuLng->addMenu(QStringLiteral("+"));
    for (const TGroup& Group : Groups)
        if (Group.Ids.size() == 1)
            AddItem(Others, LanguageIdDisplayName(Group.Ids.front()), Group.Ids.front());
}

void TLanguageManager::RefreshLanguageList() {
    for (const TLanguage& Language : FLanguages)
        Language.Item->setEnabled(true);
    FComboBox->clear();
    FPaths.clear();
    FComboBox->addItem(InternalName);
    FPaths += QCoreApplication::applicationFilePath();
    {
        TWaitCursor Wait;
        std::set<int> Listed;
        for (const QString& Folder : FFolders) {
            const QFileInfoList Files = QDir(Folder).entryInfoList(
                {QStringLiteral("*")}, QDir::Files | QDir::Hidden, QDir::Name);
            for (const QFileInfo& File : Files) {
                if (File.isDir() ||
                    File.suffix().compare(QLatin1String("lng"), Qt::CaseInsensitive) != 0)
                    continue;
                const int Index = LanguageIndexOf(IdOfFileName(File.fileName()));
                // A language found in an earlier folder hides the same one further on.
                if (Index < 0 || !Listed.insert(FLanguages[Index].Id).second)
                    continue;
                FLanguages[Index].Item->setEnabled(false);
                FComboBox->addItem(FLanguages[Index].Name);
                FPaths += File.absoluteFilePath();
            }
        }
    }
    int Selected = -1;
    const QString Active = FMainWindow.LanguageName();
    for (int I = 0; I < FComboBox->count(); ++I)
        if (FComboBox->itemText(I).compare(Active, Qt::CaseInsensitive) == 0) {
            Selected = I;
            break;
        }
    FComboBox->setCurrentIndex(Selected);
    comboBoxLanguageChange();
}

int TLanguageManager::SelectedIndex() const {
    return FComboBox->currentIndex();
}

QString TLanguageManager::SelectedPath() const {
    const int Index = SelectedIndex();
    return Index >= 0 && Index < FPaths.size() ? FPaths[Index] : QString();
}

void TLanguageManager::SelectIndex(int Index) {
    FComboBox->setCurrentIndex(Index < FComboBox->count() ? Index : -1);
    comboBoxLanguageChange();
}

void TLanguageManager::comboBoxLanguageChange() {
    const int Index = FComboBox->currentIndex();
    if (Index < 0 || Index >= FPaths.size()) {
        FLink->setText(QString());
        FLink->setToolTip(QString());
        if (OnUpdateButtons)
            OnUpdateButtons();
        return;
    }
    FLink->setEnabled(Index != 0);
    bool Success = true;
    if (Index == 0) {
        FLoadedFile.clear();
        FMainWindow.ApplyInternalTexts();
    } else {
        Success = LoadLanguage(IdOfFileName(QFileInfo(FPaths[Index]).fileName()), false, false);
    }
    if (Success) {
        const QString Name = QFileInfo(FPaths[Index]).fileName();
        FLink->setText(Name);
        QString Hint = FMainWindow.Text(LanguageSection, QStringLiteral("Edit"));
        if (FLink->fontMetrics().horizontalAdvance(Name) > FLink->width())
            Hint = QStringLiteral("%1: %2").arg(Hint, Name);
        const QString Credit = FMainWindow.CreditText();
        if (!Credit.isEmpty())
            Hint += u'\n' + Credit;
        FLink->setToolTip(Hint);
        if (OnUpdateButtons)
            OnUpdateButtons();
    } else {
        FComboBox->setCurrentIndex(-1);
        comboBoxLanguageChange();
    }
}

bool TLanguageManager::LoadLanguage(int Id, bool Quiet, bool Force) {
    const QString FileName = LanguageFileName(Id);
    const int Index = LanguageIndexOf(Id);
    if (!Force && FileName == FLoadedFile)
        return true;
    const QString FileText = FMainWindow.Text(LanguageSection, QStringLiteral("LanguageFile"));
    if (Index < 0) {
        if (!Quiet)
            ShowInformation({FileText,
                             QString::asprintf("%s: %.6x", SystemMessage(87).toUtf8().constData(),
                                               static_cast<unsigned>(Id)),
                             FileName});
        return false;
    }
    if (!IsExistingFile(FileName)) {
        if (!Quiet) {
            ShowInformation({FileText, SystemMessage(2), FileName});
            RefreshLanguageList();
        }
        return false;
    }
    // A language file is a few kilobytes; anything this large is something else, and reading
    // it key by key would take long.
    if (QFileInfo(FileName).size() > MaxLanguageFileSize) {
        if (!Quiet)
            ShowInformation({FileText, SystemMessage(13), FileName});
        return false;
    }
    ApplyFile(FileName);
    FMainWindow.SetLanguage(Id, FLanguages[Index].Name, false);
    FLoadedFile = FileName;
    SelectCatalogue(CatalogueIndexForPrimaryLanguage(PrimaryLanguageOf(Id)));
    return true;
}

void TLanguageManager::ApplyFile(const QString& FileName) {
    const TIniFile Ini(FileName);
    FMainWindow.SetCreditText(
        Ini.ReadString(QStringLiteral("Main"), QStringLiteral("Credits"), QString()).trimmed());
    for (const TCatalogueEntry& Entry : TextCatalogue()) {
        const QString Section = QString::fromLatin1(Entry.Section);
        const QString Key = QString::fromLatin1(Entry.Key);
        QString Value = Ini.ReadString(Section, Key, FMainWindow.Text(Section, Key)).trimmed();
        if (IsGroupCaption(Entry))
            Value = u' ' + Value + u' ';
        FMainWindow.SetText(Section, Key, Value);
    }
}

void TLanguageManager::ChooseStartLanguage(int LanguageId, bool Internal,
                                           bool SettingsFileExisted) {
    if (Internal || LanguageId == 0) {
        FLoadedFile.clear();
        FMainWindow.ApplyInternalTexts();
    } else {
        // A settings file without a language of its own names the user's language: without a
        // file for it, the built-in texts serve without a word.
        const bool OwnLanguageMissing =
            LanguageId == UserDefaultLanguageId() && !IsExistingFile(LanguageFileName(LanguageId));
        const bool Quiet = !SettingsFileExisted || OwnLanguageMissing;
        if (!LoadLanguage(LanguageId, Quiet, false) &&
            !LoadLanguage(PrimaryLanguageOf(LanguageId), true, false)) {
            FLoadedFile.clear();
            FMainWindow.ApplyInternalTexts();
        }
    }
    RefreshLanguageList();
}

void TLanguageManager::btnLngClick() {
    FButton->setDown(true);
    FPopupMenuLng->exec(FButton->mapToGlobal(FButton->rect().bottomLeft()));
    FButton->setDown(false);
}

void TLanguageManager::CreateLanguageFile(int LanguageIndex) {
    if (LanguageIndex < 0 || LanguageIndex >= static_cast<int>(FLanguages.size()))
        return;
    const int Id = FLanguages[LanguageIndex].Id;
    const QString Name = StripAccel(FLanguages[LanguageIndex].Name);
    if (IsExistingFile(LanguageFileName(Id))) {
        RefreshLanguageList();
        MessageBeep();
        return;
    }
    // A new file goes to the first folder the program may write.
    QString FileName;
    for (const QString& Folder : FFolders)
        if (QDir().mkpath(Folder) && QFileInfo(Folder).isWritable()) {
            FileName = QDir(Folder).filePath(LanguageFileBaseName(Id));
            break;
        }
    if (FileName.isEmpty())
        FileName = LanguageFileName(Id);

    const auto Text = [this](const char* Key) {
        return FMainWindow.Text(LanguageSection, QString::fromLatin1(Key));
    };
    const QStringList Lines{
        QStringLiteral("%1 '%2'").arg(Text("OnCreate"), Name),
        QStringLiteral("%1 '%2'%3")
            .arg(Text("BasedOn"), FMainWindow.LanguageName(), Text("QuestionMark")),
        QString(),
        QStringLiteral("(%1: %2)").arg(Text("LanguageFile"), FileName),
        QString(),
        Text("SendIt"),
    };
    if (!AskYesNo(Lines, FMainWindow.ApplicationTitle(), false, true))
        return;
    if (!PrepareFileForWrite(FileName))
        return;
    try {
        WriteLanguageFile(FileName, Name, Id);
    } catch (const EIniFileException& Error) {
        ShowError({QString::fromStdString(Error.Message())});
        return;
    }
    RefreshLanguageList();
    LoadLanguage(Id, false, true);
    EditLanguageFile(FileName);
}

void TLanguageManager::WriteLanguageFile(const QString& FileName, const QString& Name, int Id) {
    const TRegisteredOwner Owner = GetRegisteredOwner();
    QString Names = QStringLiteral("?");
    if (Owner.Success) {
        Names = Owner.Owner;
        if (!Owner.Organization.isEmpty())
            Names = Names.isEmpty() ? Owner.Organization
                                    : Names + QStringLiteral(" (%1)").arg(Owner.Organization);
    }
    TIniFile Ini(FileName);
    const QString Main = QStringLiteral("Main");
    Ini.WriteString(Main, QStringLiteral("Credits"),
                    Names + u' ' + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
    Ini.WriteString(Main, QStringLiteral("Language"), Name);
    Ini.WriteInteger(Main, QStringLiteral("ID"), Id);
    for (const TCatalogueEntry& Entry : TextCatalogue()) {
        const QString Section = QString::fromLatin1(Entry.Section);
        const QString Key = QString::fromLatin1(Entry.Key);
        Ini.WriteString(Section, Key, FMainWindow.Text(Section, Key));
    }
}

void TLanguageManager::kxLinkLabelFileNameClick() {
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
    const QString FileText = FMainWindow.Text(LanguageSection, QStringLiteral("LanguageFile"));
    const QString Caption = FMainWindow.Text(LanguageSection, QStringLiteral("Edit"));
    if (!IsExistingFile(Path)) {
        ShowInformation({FileText, SystemMessage(2), Path}, Caption);
        return;
    }
    if (OnOpenEditor && OnOpenEditor(Path))
        return;
    ShowInformation(
        {FileText, SystemMessage(1155),
         QStringLiteral("%1 (%2; %3)").arg(Path, QStringLiteral(".ini"), QStringLiteral(".txt"))},
        Caption);
}

bool TLanguageManager::OpenInEditor(const QString& Path) {
    if (RaiseWindowShowing(QFileInfo(Path).fileName()))
        return true;
    return DesktopHasApplicationFor(Path) && QDesktopServices::openUrl(QUrl::fromLocalFile(Path));
}
