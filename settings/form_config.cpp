#include "settings/form_config.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/atomic_file_writer.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "settings/caption_format.h"
#include "settings/kx_app.h"
#include "settings/language_manager.h"
#include "settings/shell_registration.h"
#include "settings/text_catalogue.h"
#include "support/link_label.h"
#include "support/locale_ids.h"
#include "support/message_boxes.h"
#include "support/utilities.h"

namespace {

const char* const TagProperty = "Tag"; // a check box's saved state: 1 checked, 0 unchecked
constexpr int SavedMarkRole = Qt::UserRole;

QString TextKey(const QString& Section, const QString& Key) {
    return Section.toLower() + u'/' + Key.toLower();
}

bool IsGroupKey(const QString& Key) {
    return Key.startsWith(QStringLiteral("Group"), Qt::CaseInsensitive);
}

} // namespace

TformConfig::TformConfig(TMainWindowLink& MainWindow, TKx_App& App, QWidget* Parent)
    : QDialog(Parent), FMainWindow(MainWindow), FApp(App) {
    BuildControls();
    FormCreate();
    ConnectHandlers();
}

TformConfig::~TformConfig() = default;

const QStringList& TformConfig::ShellItemNames() {
    static const QStringList Names{QStringLiteral("gif"), QStringLiteral("jpg"),
                                   QStringLiteral("bmp"), QStringLiteral("ico"),
                                   QStringLiteral("emf"), QStringLiteral("wmf")};
    return Names;
}

void TformConfig::BuildControls() {
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    groupBoxShow = new QGroupBox(this);
    checkBoxStatusBar = new QCheckBox(groupBoxShow);
    checkBoxShowHints = new QCheckBox(groupBoxShow);
    auto* ShowLayout = new QVBoxLayout(groupBoxShow);
    ShowLayout->addWidget(checkBoxStatusBar);
    ShowLayout->addWidget(checkBoxShowHints);

    // The three positions sit where the tool bar would: left, top and right of a sketched window.
    groupBoxToolbarPos = new QGroupBox(this);
    radioButtonLeft = new QRadioButton(groupBoxToolbarPos);
    radioButtonTop = new QRadioButton(groupBoxToolbarPos);
    radioButtonRight = new QRadioButton(groupBoxToolbarPos);
    auto* Sketch = new QFrame(groupBoxToolbarPos);
    Sketch->setFrameShape(QFrame::StyledPanel);
    Sketch->setFixedSize(44, 14);
    auto* PosLayout = new QGridLayout(groupBoxToolbarPos);
    PosLayout->addWidget(radioButtonTop, 0, 1, Qt::AlignHCenter);
    PosLayout->addWidget(radioButtonLeft, 1, 0, Qt::AlignRight);
    PosLayout->addWidget(Sketch, 1, 1);
    PosLayout->addWidget(radioButtonRight, 1, 2, Qt::AlignLeft);
    radioButtonRight->setChecked(true);

    groupBoxShellExt = new QGroupBox(this);
    checkListBoxShell = new QListWidget(groupBoxShellExt);
    checkListBoxShell->setFlow(QListView::TopToBottom);
    checkListBoxShell->setWrapping(true);
    checkListBoxShell->setResizeMode(QListView::Adjust);
    // Two columns of three: the items run down, then into the next column.
    checkListBoxShell->setGridSize(QSize(80, 18));
    checkListBoxShell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checkListBoxShell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checkListBoxShell->setFixedHeight(3 * 18 + 8);
    auto* ShellLayout = new QVBoxLayout(groupBoxShellExt);
    ShellLayout->addWidget(checkListBoxShell);

    groupBoxLanguage = new QGroupBox(this);
    comboBoxLanguage = new QComboBox(groupBoxLanguage);
    comboBoxLanguage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnLng = new QToolButton(groupBoxLanguage);
    btnLng->setText(QStringLiteral("+"));
    btnLng->setPopupMode(QToolButton::InstantPopup);
    kxLinkLabelFileName = new TKX_LinkLabel(groupBoxLanguage);
    kxLinkLabelFileName->setTextFormat(Qt::PlainText);
    auto* LanguageLayout = new QGridLayout(groupBoxLanguage);
    LanguageLayout->addWidget(comboBoxLanguage, 0, 0);
    LanguageLayout->addWidget(btnLng, 0, 1);
    LanguageLayout->addWidget(kxLinkLabelFileName, 1, 0, 1, 2);
    LanguageLayout->setColumnStretch(0, 1);

    groupBoxAnimation = new QGroupBox(this);
    checkBoxLoop = new QCheckBox(groupBoxAnimation);
    checkBoxAutoPlay = new QCheckBox(groupBoxAnimation);
    auto* AnimationLayout = new QVBoxLayout(groupBoxAnimation);
    AnimationLayout->addWidget(checkBoxLoop);
    AnimationLayout->addWidget(checkBoxAutoPlay);

    groupBoxProg = new QGroupBox(this);
    checkBoxAutoCenter = new QCheckBox(groupBoxProg);
    checkBoxSetSizeToImage = new QCheckBox(groupBoxProg);
    checkBoxAutoSave = new QCheckBox(groupBoxProg);
    auto* ProgLayout = new QVBoxLayout(groupBoxProg);
    ProgLayout->addWidget(checkBoxAutoCenter);
    ProgLayout->addWidget(checkBoxSetSizeToImage);
    ProgLayout->addWidget(checkBoxAutoSave);

    buttonSave = new QPushButton(this);
    buttonOk = new QPushButton(this);
    buttonCancel = new QPushButton(this);
    buttonOk->setDefault(true);
    buttonSave->setEnabled(false);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(buttonSave);
    Buttons->addWidget(buttonOk);
    Buttons->addWidget(buttonCancel);

    // Design states.
    checkBoxStatusBar->setChecked(true);
    checkBoxShowHints->setChecked(true);
    checkBoxLoop->setChecked(true);
    checkBoxAutoPlay->setChecked(true);
    checkBoxAutoCenter->setChecked(true);

    auto* Left = new QVBoxLayout;
    Left->addWidget(groupBoxShow);
    Left->addWidget(groupBoxToolbarPos);
    Left->addWidget(groupBoxShellExt, 1);
    auto* Right = new QVBoxLayout;
    Right->addWidget(groupBoxLanguage);
    Right->addWidget(groupBoxAnimation);
    Right->addWidget(groupBoxProg);
    Right->addStretch(1);
    auto* Columns = new QHBoxLayout;
    Columns->addLayout(Left, 1);
    Columns->addLayout(Right, 1);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(6, 6, 6, 6);
    Main->setSpacing(4);
    Main->addLayout(Columns, 1);
    Main->addLayout(Buttons);
    // A compact tool window: the groups' own margins stay small.
    for (QGroupBox* Group : {groupBoxShow, groupBoxToolbarPos, groupBoxShellExt, groupBoxLanguage,
                             groupBoxAnimation, groupBoxProg}) {
        Group->layout()->setContentsMargins(6, 2, 6, 4);
        Group->layout()->setSpacing(2);
    }
    Left->setSpacing(2);
    Right->setSpacing(2);
    resize(440, 297);

    for (const TCatalogueEntry& Entry : TextCatalogue())
        if (Entry.Owner == TTextOwner::Preferences)
            SetText(QLatin1String(Entry.Section), QLatin1String(Entry.Key),
                    QString::fromUtf8(Entry.English));
}

void TformConfig::FormCreate() {
    radioButtonLeft->setProperty(TagProperty, 1);
    radioButtonTop->setProperty(TagProperty, 2);
    radioButtonRight->setProperty(TagProperty, 3);
    FExeFolder = QCoreApplication::applicationDirPath() + u'/';
    FLanguageManager = std::make_unique<TLanguageManager>(FMainWindow, comboBoxLanguage, btnLng,
                                                          kxLinkLabelFileName, this);
    FLanguageManager->OnUpdateButtons = [this] { UpdateButtons(); };
    for (const QString& Name : ShellItemNames()) {
        auto* Item = new QListWidgetItem(Name, checkListBoxShell);
        Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);
        Item->setData(SavedMarkRole, false);
    }
}

void TformConfig::ConnectHandlers() {
    for (QRadioButton* Radio : {radioButtonLeft, radioButtonTop, radioButtonRight})
        connect(Radio, &QRadioButton::clicked, this,
                [this, Radio] { radioButtonToolBarPosClick(Radio); });
    // Toggled, not clicked: setting a box in code runs its handler too, so the main window
    // follows every change.
    connect(checkBoxStatusBar, &QCheckBox::toggled, this, &TformConfig::checkBoxStatusBarClick);
    connect(checkBoxShowHints, &QCheckBox::toggled, this, &TformConfig::checkBoxShowHintsClick);
    connect(checkBoxLoop, &QCheckBox::toggled, this, &TformConfig::checkBoxLoopClick);
    connect(checkBoxAutoPlay, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoPlayClick);
    connect(checkBoxAutoCenter, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoCenterClick);
    connect(checkBoxSetSizeToImage, &QCheckBox::toggled, this,
            &TformConfig::checkBoxSetSizeToImageClick);
    connect(checkBoxAutoSave, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoSaveClick);
    connect(checkListBoxShell, &QListWidget::itemChanged, this,
            &TformConfig::checkListBoxShellClickCheck);
    connect(buttonSave, &QPushButton::clicked, this, &TformConfig::buttonSaveClick);
    connect(buttonOk, &QPushButton::clicked, this, &TformConfig::buttonOkClick);
    connect(buttonCancel, &QPushButton::clicked, this, &TformConfig::buttonCancelClick);
}

std::vector<QCheckBox*> TformConfig::CheckBoxes() const {
    return {checkBoxStatusBar,  checkBoxShowHints,      checkBoxLoop,    checkBoxAutoPlay,
            checkBoxAutoCenter, checkBoxSetSizeToImage, checkBoxAutoSave};
}

int TformConfig::LanguageIndex() const {
    return FLanguageManager->SelectedIndex();
}

bool TformConfig::ShellMark(int Index) const {
    const QListWidgetItem* Item = checkListBoxShell->item(Index);
    return Item != nullptr && Item->checkState() == Qt::Checked;
}

void TformConfig::SetShellMark(int Index, bool Marked) {
    if (QListWidgetItem* Item = checkListBoxShell->item(Index))
        Item->setCheckState(Marked ? Qt::Checked : Qt::Unchecked);
}

void TformConfig::SetChecked(QCheckBox* Box, bool Checked) {
    Box->setChecked(Checked); // runs the handler through toggled when the state changes
}

// --- Loading and saving ---

void TformConfig::LoadSettings() {
    // What a save killed half-way left beside the file.
    RemoveStaleTemporaries(FApp.IniFileName());
    // Wildcard characters are ordinary in file names here, so only the file's presence counts.
    const bool Exists = QFileInfo(FApp.IniFileName()).isFile();
    int LanguageId = UserDefaultLanguageId();
    bool LanguageInternal = false;
    if (Exists) {
        const std::unique_ptr<TIniFile> Ini = FApp.OpenIniFile();
        ReadSettings(*Ini, LanguageId, LanguageInternal);
    }
    ChooseLanguage(LanguageId, LanguageInternal, Exists);
    FLanguageManager->RefreshLanguageList();
    TakeSnapshot();

    if (!Exists) {
        // The starting state is saved whole before the question, so that a run ended while it
        // is asked leaves a complete settings file, never an empty one. When even that cannot
        // be written there is no question and no second save.
        bool Created = true;
        try {
            SaveSettings();
        } catch (const EIniFileException&) {
            Created = false;
        }
        if (Created && AskFirstRunQuestion()) {
            try {
                SaveSettings();
            } catch (const EIniFileException& Error) {
                ShowError({QString::fromStdString(Error.Message())});
            }
        }
    }
    UpdateButtons();
    ApplyShellMarks();
}

void TformConfig::ReadSettings(const TIniFile& Ini, int& LanguageId, bool& LanguageInternal) {
    const QString Main = FApp.mainSection();
    LanguageId = Ini.ReadInteger(Main, QStringLiteral("LanguageID"), LanguageId);
    LanguageInternal = Ini.ReadBool(Main, QStringLiteral("LanguageInternal"), false);
    SetChecked(checkBoxStatusBar, Ini.ReadBool(Main, QStringLiteral("StatusBar"), true));
    SetChecked(checkBoxShowHints, Ini.ReadBool(Main, QStringLiteral("ShowHints"), true));

    const int Position = Ini.ReadInteger(Main, QStringLiteral("ToolBarPos"), 3);
    radioButtonToolBarPosClick(Position == 1   ? radioButtonLeft
                               : Position == 2 ? radioButtonTop
                                               : radioButtonRight);
    const auto Border = [&](const char* Edge) {
        return Ini.ReadBool(Main, QStringLiteral("ToolBarBorder") + QLatin1String(Edge), true);
    };
    FMainWindow.SetToolBarBorders(Border("Left"), Border("Top"), Border("Right"), Border("Bottom"));

    SetChecked(checkBoxLoop, Ini.ReadBool(Main, QStringLiteral("Loop"), true));
    SetChecked(checkBoxAutoPlay, Ini.ReadBool(Main, QStringLiteral("AutoPlay"), true));
    SetChecked(checkBoxAutoCenter, Ini.ReadBool(Main, QStringLiteral("CenterForm"), false));
    SetChecked(checkBoxAutoSave, Ini.ReadBool(Main, QStringLiteral("SaveOnExit"), false));
    SetChecked(checkBoxSetSizeToImage, Ini.ReadBool(Main, QStringLiteral("SetSizeToImage"), true));
    const int MinHeight = Ini.ReadInteger(Main, QStringLiteral("windowMinHeight"), -1);
    const int MinWidth = Ini.ReadInteger(Main, QStringLiteral("windowMinWidth"), -1);
    FMainWindow.SetMinClientSize(MinWidth, MinHeight);

    const QString ShellExt = QStringLiteral("ShellExt");
    for (int I = 0; I < checkListBoxShell->count(); ++I)
        SetShellMark(I, Ini.ReadBool(ShellExt, checkListBoxShell->item(I)->text(), false));

    const QString Toolbar = QStringLiteral("Toolbar");
    const TColor BackColor = static_cast<TColor>(Ini.ReadInteger(
        Toolbar, QStringLiteral("BackColor"), static_cast<int>(FMainWindow.BackColor())));
    const bool ShowComments =
        Ini.ReadBool(Toolbar, QStringLiteral("ShowComments"), FMainWindow.CommentsVisible());
    const int Speed = std::clamp(
        Ini.ReadInteger(Toolbar, QStringLiteral("AnimationSpeed"), FMainWindow.SpeedIndex()), 0, 4);
    const int Zoom = std::clamp(
        Ini.ReadInteger(Toolbar, QStringLiteral("Zoom"), static_cast<int>(FMainWindow.ZoomMode())),
        0, 2);
    FMainWindow.SetBackColor(BackColor);
    FMainWindow.SetCommentsVisible(ShowComments);
    FMainWindow.SetSpeedIndex(Speed);
    FMainWindow.SetZoomMode(static_cast<TZoomMode>(Zoom));
}

void TformConfig::ChooseLanguage(int LanguageId, bool LanguageInternal, bool SettingsFileExisted) {
    FLanguageManager->ChooseStartLanguage(LanguageId, LanguageInternal, SettingsFileExisted);
}

bool TformConfig::AskFirstRunQuestion() {
    const QString Title = FMainWindow.ApplicationTitle();
    const QString Question =
        FormatOrUnformatted(Text(QStringLiteral("ContextMenu"), QStringLiteral("Ask")), {Title});
    if (!AskYesNo({Question}, Title, false, true))
        return false;
    for (int I = 0; I < checkListBoxShell->count(); ++I)
        SetShellMark(I, checkListBoxShell->item(I)->text().compare(QStringLiteral("gif"),
                                                                   Qt::CaseInsensitive) == 0);
    return true;
}

void TformConfig::SaveSettings() {
    const QString Main = FApp.mainSection();
    const auto Bool = [](bool Value) { return Value ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto Integer = [](int Value) { return QString::number(Value); };
    // Gathered first and written at once: a run killed while saving, or another copy saving at
    // the same moment, never leaves some keys of one save and some of another.
    std::vector<TIniValue> Values{
        {Main, QStringLiteral("LanguageID"), Integer(FMainWindow.LanguageID())},
        {Main, QStringLiteral("Language"), FMainWindow.LanguageName()},
        {Main, QStringLiteral("LanguageInternal"), Bool(FMainWindow.LanguageInternal())},
        {Main, QStringLiteral("StatusBar"), Bool(checkBoxStatusBar->isChecked())},
        {Main, QStringLiteral("ShowHints"), Bool(checkBoxShowHints->isChecked())},
        {Main, QStringLiteral("ToolBarPos"), Integer(FToolBarPositionTag)},
        {Main, QStringLiteral("Loop"), Bool(checkBoxLoop->isChecked())},
        {Main, QStringLiteral("AutoPlay"), Bool(checkBoxAutoPlay->isChecked())},
        {Main, QStringLiteral("CenterForm"), Bool(checkBoxAutoCenter->isChecked())},
        {Main, QStringLiteral("SetSizeToImage"), Bool(checkBoxSetSizeToImage->isChecked())},
        {Main, QStringLiteral("SaveOnExit"), Bool(checkBoxAutoSave->isChecked())},
    };
    for (int I = 0; I < checkListBoxShell->count(); ++I)
        Values.push_back(
            {QStringLiteral("ShellExt"), checkListBoxShell->item(I)->text(), Bool(ShellMark(I))});

    const QString Toolbar = QStringLiteral("Toolbar");
    Values.push_back({Toolbar, QStringLiteral("BackColor"),
                      Integer(static_cast<int>(FMainWindow.BackColor() & 0xFFFFFF))});
    Values.push_back(
        {Toolbar, QStringLiteral("ShowComments"), Bool(FMainWindow.CommentsVisible())});
    // Read at start-up, so it is stored with the other tool-bar choices; otherwise the speed
    // chosen would be lost at every save.
    Values.push_back(
        {Toolbar, QStringLiteral("AnimationSpeed"), Integer(FMainWindow.SpeedIndex())});
    Values.push_back(
        {Toolbar, QStringLiteral("Zoom"), Integer(static_cast<int>(FMainWindow.ZoomMode()))});
    FApp.OpenIniFile()->WriteStrings(Values);
    TakeSnapshot();
}

void TformConfig::TakeSnapshot() {
    savedLanguageIndex = LanguageIndex();
    savedToolBarPos = FToolBarPositionTag;
    for (int I = 0; I < checkListBoxShell->count(); ++I)
        checkListBoxShell->item(I)->setData(SavedMarkRole, ShellMark(I));
    for (QCheckBox* Box : CheckBoxes())
        Box->setProperty(TagProperty, Box->isChecked() ? 1 : 0);
    savedBackColor = FMainWindow.BackColor();
    savedShowComments = FMainWindow.CommentsVisible();
    savedZoom = FMainWindow.ZoomMode();
}

bool TformConfig::UpdateButtons() {
    bool Changed =
        LanguageIndex() != savedLanguageIndex || FToolBarPositionTag != savedToolBarPos ||
        FMainWindow.BackColor() != savedBackColor || FMainWindow.ZoomMode() != savedZoom ||
        FMainWindow.CommentsVisible() != savedShowComments;
    for (int I = 0; !Changed && I < checkListBoxShell->count(); ++I)
        Changed = ShellMark(I) != checkListBoxShell->item(I)->data(SavedMarkRole).toBool();
    for (QCheckBox* Box : CheckBoxes())
        Changed = Changed || Box->isChecked() != (Box->property(TagProperty).toInt() == 1);
    buttonSave->setEnabled(Changed);
    buttonOk->setEnabled(LanguageIndex() != -1);
    return Changed;
}

void TformConfig::ApplyShellMarks() {
    const QString Title = FMainWindow.ApplicationTitle();
    const QString Caption = FormatOrUnformatted(
        Text(QStringLiteral("ContextMenu"), QStringLiteral("Command")), {Title});
    const std::unique_ptr<TRegistry> Registry = CreateFileTypeRegistry();
    std::vector<TShellContexMenu> Menus;
    for (int I = 0; I < checkListBoxShell->count(); ++I) {
        const QString Name = checkListBoxShell->item(I)->text();
        TShellContexMenu Menu;
        Menu.Extension = u'.' + Name;
        Menu.Caption = Caption;
        Menu.Verb = QStringLiteral("Pelo");
        Menu.DefaultClass = Name + QStringLiteral("File");
        Menu.Program = QCoreApplication::applicationFilePath();
        Menu.Parameters = QStringLiteral("\"%1\"");
        ManageShellVerb(*Registry, ShellMark(I) ? svmRegister : svmUnregister, Menu, false);
        Menus.push_back(Menu);
    }
    Registry->Flush();
    for (int I = 0; I < checkListBoxShell->count(); ++I)
        SetShellMark(I, ManageShellVerb(*Registry, svmQuery, Menus[I], false));
    const QString Problem = Registry->Problem();
    checkListBoxShell->setToolTip(Problem);
    if (!Problem.isEmpty())
        qWarning("%s", qUtf8Printable(Problem));
}

void TformConfig::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (!checkBoxAutoSave->isChecked())
        return;
    try {
        SaveSettings();
    } catch (const EIniFileException& Error) {
        ShowError({QString::fromStdString(Error.Message())});
    }
}

// --- Handlers ---

void TformConfig::radioButtonToolBarPosClick(QObject* Sender) {
    for (QRadioButton* Radio : {radioButtonLeft, radioButtonTop, radioButtonRight}) {
        if (Sender != Radio)
            continue;
        FToolBarPositionTag = Radio->property(TagProperty).toInt();
        Radio->setChecked(true);
        // Also shows the main window's top bevel unless the tool bar is on top.
        FMainWindow.SetToolBarPosition(static_cast<TToolBarPosition>(FToolBarPositionTag));
    }
    UpdateButtons();
}

void TformConfig::checkBoxStatusBarClick() {
    FMainWindow.SetStatusBarVisible(checkBoxStatusBar->isChecked());
    UpdateButtons();
}

void TformConfig::checkBoxShowHintsClick() {
    FMainWindow.SetShowHints(checkBoxShowHints->isChecked());
    UpdateButtons();
}

void TformConfig::checkBoxLoopClick() {
    UpdateButtons();
}

void TformConfig::checkBoxAutoPlayClick() {
    UpdateButtons();
}

void TformConfig::checkBoxAutoCenterClick() {
    UpdateButtons();
}

void TformConfig::checkBoxSetSizeToImageClick() {
    UpdateButtons();
}

void TformConfig::checkBoxAutoSaveClick() {
    UpdateButtons();
}

void TformConfig::checkListBoxShellClickCheck() {
    UpdateButtons();
}

void TformConfig::buttonSaveClick() {
    try {
        SaveSettings();
    } catch (const EIniFileException& Error) {
        ShowError({QString::fromStdString(Error.Message())});
        return;
    }
    buttonSave->setEnabled(false);
}

void TformConfig::buttonOkClick() {
    ApplyShellMarks();
    accept();
}

void TformConfig::buttonCancelClick() {
    if (LanguageIndex() != savedLanguageIndex)
        FLanguageManager->SelectIndex(savedLanguageIndex);
    QRadioButton* Saved = savedToolBarPos == 1   ? radioButtonLeft
                          : savedToolBarPos == 2 ? radioButtonTop
                          : savedToolBarPos == 3 ? radioButtonRight
                                                 : nullptr;
    radioButtonToolBarPosClick(Saved);
    for (QCheckBox* Box : CheckBoxes()) {
        const bool SavedState = Box->property(TagProperty).toInt() == 1;
        if (Box->isChecked() != SavedState)
            SetChecked(Box, SavedState);
    }
    ApplyShellMarks();
    QDialog::reject();
}

void TformConfig::reject() {
    buttonCancelClick();
}

void TformConfig::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TformConfig::FormShow() {
    FLanguageManager->RefreshLanguageList();
    UpdateButtons();
}

// --- Texts ---

QString TformConfig::Text(const QString& Section, const QString& Key) const {
    const TCatalogueEntry* Entry = FindCatalogueEntry(Section, Key);
    if (Entry == nullptr || Entry->Owner != TTextOwner::Preferences)
        return {};
    const QString Name = QLatin1String(Entry->Key);
    if (QLatin1String(Entry->Section) == QLatin1String("Preferences")) {
        if (QAbstractButton* Button = PreferencesButton(Name))
            return Button->text();
        if (QGroupBox* Group = PreferencesGroup(Name))
            return Group->title();
    }
    if (QLatin1String(Entry->Section) == QLatin1String("LanguageFile")) {
        if (Name == QLatin1String("ButtonHint"))
            return btnLng->toolTip();
        if (Name == QLatin1String("Edit"))
            return kxLinkLabelFileName->toolTip();
    }
    return FTexts.value(TextKey(QLatin1String(Entry->Section), Name));
}

void TformConfig::SetText(const QString& Section, const QString& Key, const QString& Value) {
    const TCatalogueEntry* Entry = FindCatalogueEntry(Section, Key);
    if (Entry == nullptr || Entry->Owner != TTextOwner::Preferences)
        return;
    const QString Name = QLatin1String(Entry->Key);
    if (QLatin1String(Entry->Section) == QLatin1String("Preferences")) {
        if (QAbstractButton* Button = PreferencesButton(Name)) {
            Button->setText(Value);
            return;
        }
        if (QGroupBox* Group = PreferencesGroup(Name)) {
            Group->setTitle(u' ' + Value.trimmed() + u' ');
            return;
        }
    }
    if (QLatin1String(Entry->Section) == QLatin1String("LanguageFile")) {
        if (Name == QLatin1String("ButtonHint")) {
            btnLng->setToolTip(Value);
            return;
        }
        if (Name == QLatin1String("Edit")) {
            kxLinkLabelFileName->setToolTip(Value);
            return;
        }
    }
    FTexts.insert(TextKey(QLatin1String(Entry->Section), Name), Value);
}

QAbstractButton* TformConfig::PreferencesButton(const QString& Key) const {
    const std::pair<const char*, QAbstractButton*> Buttons[] = {
        {"StatusBar", checkBoxStatusBar},
        {"ShowHints", checkBoxShowHints},
        {"Loop", checkBoxLoop},
        {"AutoPlay", checkBoxAutoPlay},
        {"CenterForm", checkBoxAutoCenter},
        {"SetSizeToImage", checkBoxSetSizeToImage},
        {"SaveOnExit", checkBoxAutoSave},
        {"Button_Ok", buttonOk},
        {"Button_Cancel", buttonCancel},
        {"Button_Save", buttonSave},
    };
    for (const auto& [Name, Button] : Buttons)
        if (Key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
            return Button;
    return nullptr;
}

QGroupBox* TformConfig::PreferencesGroup(const QString& Key) const {
    if (!IsGroupKey(Key))
        return nullptr;
    const std::pair<const char*, QGroupBox*> Groups[] = {
        {"GroupShow", groupBoxShow},
        {"GroupLanguage", groupBoxLanguage},
        {"GroupTooBarPos", groupBoxToolbarPos},
        {"GroupAnimation", groupBoxAnimation},
        {"GroupShellExt", groupBoxShellExt},
        {"GroupProgram", groupBoxProg},
    };
    for (const auto& [Name, Group] : Groups)
        if (Key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0)
            return Group;
    return nullptr;
}
