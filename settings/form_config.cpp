/*
 * Preferences dialog that keeps the main window, the settings file and the file-type registry in
 * step with its controls. Its handlers push most changes to the main window immediately. A
 * snapshot of the last loaded or saved state is kept in the saved* fields, the list items'
 * SavedMarkRole data and each check box's Tag property. UpdateButtons compares against that
 * snapshot to enable Save, and Cancel rolls the controls back to it. LoadSettings fills controls
 * from the INI file and TakeSnapshot records them. SaveSettings writes every key in one call, and
 * ApplyShellMarks registers context-menu entries and reads back what the registry actually holds.
 */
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
#include "settings/text_store.h"
#include "support/link_label.h"
#include "support/locale_ids.h"
#include "support/message_boxes.h"
#include "support/system_utilities.h"

namespace {

const char* const TagProperty = "Tag"; // a check box's saved state: 1 checked, 0 unchecked
// Each shell list item keeps its snapshot mark under this role, beside its live check state.
constexpr int SavedMarkRole = Qt::UserRole;
// A frame inspector's width read from the file stays where the panel can be seen and used.
constexpr int MinimumInspectorWidth = 120;
constexpr int MaximumInspectorWidth = 4096;

} // namespace

// The order matters. FormCreate needs the widgets BuildControls makes, and handlers are connected
// only after the language manager exists, because UpdateButtons asks it for the selected index.
TformConfig::TformConfig(TMainWindowLink& MainWindow, TKx_App& App, TTextStore& Texts,
                         QWidget* Parent)
    : QDialog(Parent), FMainWindow(MainWindow), FApp(App), FTexts(Texts) {
    BuildControls();
    FormCreate();
    ConnectHandlers();
    ApplyTexts();
    // Every text is set again whenever the store changes, for example after another language is
    // chosen.
    connect(&FTexts, &TTextStore::Changed, this, &TformConfig::ApplyTexts);
}

TformConfig::~TformConfig() = default;

// Each name serves as the list item's text, as the key in the ShellExt section and as the
// registered extension. Its position is the index that ShellMark, SetShellMark and ApplyShellMarks
// share.
const QStringList& TformConfig::ShellItemNames() {
    // The first column holds the six kinds of old, in their order; the still formats of Qt's
    // image plugins follow in columns of their own.
    static const QStringList names{
        QStringLiteral("gif"),  QStringLiteral("jpg"),  QStringLiteral("bmp"),
        QStringLiteral("ico"),  QStringLiteral("emf"),  QStringLiteral("wmf"),
        QStringLiteral("png"),  QStringLiteral("webp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("tga"),  QStringLiteral("svg"),
        QStringLiteral("svgz"), QStringLiteral("pbm"),  QStringLiteral("pgm"),
        QStringLiteral("ppm"),  QStringLiteral("xpm"),  QStringLiteral("icns")};
    return names;
}

void TformConfig::BuildControls() {
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    groupBoxShow = new QGroupBox(this);
    checkBoxStatusBar = new QCheckBox(groupBoxShow);
    checkBoxShowHints = new QCheckBox(groupBoxShow);
    auto* showLayout = new QVBoxLayout(groupBoxShow);
    showLayout->addWidget(checkBoxStatusBar);
    showLayout->addWidget(checkBoxShowHints);

    // The three positions sit where the tool bar would: left, top and right of a sketched window.
    groupBoxToolbarPos = new QGroupBox(this);
    radioButtonLeft = new QRadioButton(groupBoxToolbarPos);
    radioButtonTop = new QRadioButton(groupBoxToolbarPos);
    radioButtonRight = new QRadioButton(groupBoxToolbarPos);
    auto* sketch = new QFrame(groupBoxToolbarPos);
    sketch->setFrameShape(QFrame::StyledPanel);
    sketch->setFixedSize(44, 14);
    auto* posLayout = new QGridLayout(groupBoxToolbarPos);
    posLayout->addWidget(radioButtonTop, 0, 1, Qt::AlignHCenter);
    posLayout->addWidget(radioButtonLeft, 1, 0, Qt::AlignRight);
    posLayout->addWidget(sketch, 1, 1);
    posLayout->addWidget(radioButtonRight, 1, 2, Qt::AlignLeft);
    // Right is checked at first, matching the ToolBarPos default of 3 in ReadSettings.
    radioButtonRight->setChecked(true);

    groupBoxShellExt = new QGroupBox(this);
    checkListBoxShell = new QListWidget(groupBoxShellExt);
    checkListBoxShell->setFlow(QListView::TopToBottom);
    checkListBoxShell->setWrapping(true);
    checkListBoxShell->setResizeMode(QListView::Adjust);
    // Columns of six: the items run down, then into the next column.
    constexpr int shellRows = 6;
    constexpr int shellColumns = 3;
    // With 18 names in columns of six rows, three columns fill the box. Its height is 6 × 18 + 8 =
    // 116 and its minimum width is 3 × 80 + 8 = 248.
    checkListBoxShell->setGridSize(QSize(80, 18));
    checkListBoxShell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checkListBoxShell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    checkListBoxShell->setFixedHeight(shellRows * 18 + 8);
    checkListBoxShell->setMinimumWidth(shellColumns * 80 + 8);
    auto* shellLayout = new QVBoxLayout(groupBoxShellExt);
    shellLayout->addWidget(checkListBoxShell);

    groupBoxLanguage = new QGroupBox(this);
    comboBoxLanguage = new QComboBox(groupBoxLanguage);
    comboBoxLanguage->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnLng = new QToolButton(groupBoxLanguage);
    btnLng->setText(QStringLiteral("+"));
    btnLng->setPopupMode(QToolButton::InstantPopup);
    kxLinkLabelFileName = new TKX_LinkLabel(groupBoxLanguage);
    kxLinkLabelFileName->setTextFormat(Qt::PlainText);
    auto* languageLayout = new QGridLayout(groupBoxLanguage);
    languageLayout->addWidget(comboBoxLanguage, 0, 0);
    languageLayout->addWidget(btnLng, 0, 1);
    languageLayout->addWidget(kxLinkLabelFileName, 1, 0, 1, 2);
    languageLayout->setColumnStretch(0, 1);

    groupBoxAnimation = new QGroupBox(this);
    checkBoxLoop = new QCheckBox(groupBoxAnimation);
    checkBoxAutoPlay = new QCheckBox(groupBoxAnimation);
    checkBoxBrowserTiming = new QCheckBox(groupBoxAnimation);
    auto* animationLayout = new QVBoxLayout(groupBoxAnimation);
    animationLayout->addWidget(checkBoxLoop);
    animationLayout->addWidget(checkBoxAutoPlay);
    animationLayout->addWidget(checkBoxBrowserTiming);

    groupBoxProg = new QGroupBox(this);
    checkBoxAutoCenter = new QCheckBox(groupBoxProg);
    checkBoxSetSizeToImage = new QCheckBox(groupBoxProg);
    checkBoxAutoSave = new QCheckBox(groupBoxProg);
    auto* progLayout = new QVBoxLayout(groupBoxProg);
    progLayout->addWidget(checkBoxAutoCenter);
    progLayout->addWidget(checkBoxSetSizeToImage);
    progLayout->addWidget(checkBoxAutoSave);

    buttonSave = new QPushButton(this);
    buttonOk = new QPushButton(this);
    buttonCancel = new QPushButton(this);
    buttonOk->setDefault(true);
    // Save starts disabled; only UpdateButtons enables it, when a control differs from the
    // snapshot.
    buttonSave->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(buttonSave);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);

    // Design states.
    checkBoxStatusBar->setChecked(true);
    // These states are set before ConnectHandlers, so no handler reaches the main window here;
    // ReadSettings overrides them when a file exists.
    checkBoxShowHints->setChecked(true);
    checkBoxLoop->setChecked(true);
    checkBoxAutoPlay->setChecked(true);
    checkBoxAutoCenter->setChecked(true);

    auto* left = new QVBoxLayout;
    left->addWidget(groupBoxShow);
    left->addWidget(groupBoxToolbarPos);
    left->addWidget(groupBoxShellExt, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(groupBoxLanguage);
    right->addWidget(groupBoxAnimation);
    right->addWidget(groupBoxProg);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->setSpacing(4);
    main->addLayout(columns, 1);
    main->addLayout(buttons);
    // A compact tool window: the groups' own margins stay small.
    for (QGroupBox* group : {groupBoxShow, groupBoxToolbarPos, groupBoxShellExt, groupBoxLanguage,
                             groupBoxAnimation, groupBoxProg}) {
        group->layout()->setContentsMargins(6, 2, 6, 4);
        group->layout()->setSpacing(2);
    }
    left->setSpacing(2);
    right->setSpacing(2);
    resize(440, 297);
}

void TformConfig::FormCreate() {
    // For radio buttons the Tag property holds the position number written as ToolBarPos and cast
    // to TToolBarPosition: 1 left, 2 top, 3 right.
    radioButtonLeft->setProperty(TagProperty, 1);
    radioButtonTop->setProperty(TagProperty, 2);
    radioButtonRight->setProperty(TagProperty, 3);
    FExeFolder = QCoreApplication::applicationDirPath() + u'/';
    FLanguageManager = std::make_unique<TLanguageManager>(FMainWindow, FTexts, comboBoxLanguage,
                                                          btnLng, kxLinkLabelFileName, this);
    // The manager calls back when its selection changes, so Save and OK are re-evaluated.
    FLanguageManager->OnUpdateButtons = [this] { UpdateButtons(); };
    // The items are added before ConnectHandlers, so setting their first states fires no handler.
    for (const QString& name : ShellItemNames()) {
        auto* item = new QListWidgetItem(name, checkListBoxShell);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(SavedMarkRole, false);
    }
}

void TformConfig::ConnectHandlers() {
    for (QRadioButton* radio : {radioButtonLeft, radioButtonTop, radioButtonRight})
        connect(radio, &QRadioButton::clicked, this,
                [this, radio] { radioButtonToolBarPosClick(radio); });
    // Toggled, not clicked: setting a box in code runs its handler too, so the main window
    // follows every change.
    connect(checkBoxStatusBar, &QCheckBox::toggled, this, &TformConfig::checkBoxStatusBarClick);
    connect(checkBoxShowHints, &QCheckBox::toggled, this, &TformConfig::checkBoxShowHintsClick);
    connect(checkBoxLoop, &QCheckBox::toggled, this, &TformConfig::checkBoxLoopClick);
    connect(checkBoxAutoPlay, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoPlayClick);
    connect(checkBoxBrowserTiming, &QCheckBox::toggled, this,
            &TformConfig::checkBoxBrowserTimingClick);
    connect(checkBoxAutoCenter, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoCenterClick);
    connect(checkBoxSetSizeToImage, &QCheckBox::toggled, this,
            &TformConfig::checkBoxSetSizeToImageClick);
    connect(checkBoxAutoSave, &QCheckBox::toggled, this, &TformConfig::checkBoxAutoSaveClick);
    // itemChanged also fires when SetShellMark changes a check and when TakeSnapshot stores a
    // saved mark, so UpdateButtons runs again each time.
    connect(checkListBoxShell, &QListWidget::itemChanged, this,
            &TformConfig::checkListBoxShellClickCheck);
    connect(buttonSave, &QPushButton::clicked, this, &TformConfig::buttonSaveClick);
    connect(buttonOk, &QPushButton::clicked, this, &TformConfig::buttonOkClick);
    connect(buttonCancel, &QPushButton::clicked, this, &TformConfig::buttonCancelClick);
}

// These are the eight boxes whose Tag property holds the snapshot state. UpdateButtons compares
// them and Cancel restores them in this order.
std::vector<QCheckBox*> TformConfig::CheckBoxes() const {
    return {checkBoxStatusBar,  checkBoxShowHints,      checkBoxLoop,     checkBoxAutoPlay,
            checkBoxAutoCenter, checkBoxSetSizeToImage, checkBoxAutoSave, checkBoxBrowserTiming};
}

int TformConfig::LanguageIndex() const {
    return FLanguageManager->SelectedIndex();
}

// An index past the list gives no item and counts as unmarked.
bool TformConfig::ShellMark(int Index) const {
    const QListWidgetItem* item = checkListBoxShell->item(Index);
    return item != nullptr && item->checkState() == Qt::Checked;
}

void TformConfig::SetShellMark(int Index, bool Marked) {
    if (QListWidgetItem* item = checkListBoxShell->item(Index))
        item->setCheckState(Marked ? Qt::Checked : Qt::Unchecked);
}

void TformConfig::SetChecked(QCheckBox* Box, bool Checked) {
    Box->setChecked(Checked); // runs the handler through toggled when the state changes
}

// --- Loading and saving ---

void TformConfig::LoadSettings() {
    // What a save killed half-way left beside the file.
    RemoveStaleTemporaries(FApp.IniFileName());
    // Wildcard characters are ordinary in file names here, so only the file's presence counts.
    const bool exists = QFileInfo(FApp.IniFileName()).isFile();
    // This is the user's default language, kept when the file is missing or has no LanguageID.
    int languageId = UserDefaultLanguageId();
    bool languageInternal = false;
    if (exists) {
        const std::unique_ptr<TIniFile> ini = FApp.OpenIniFile();
        ReadSettings(*ini, languageId, languageInternal);
    }
    // The manager is told whether the file existed, so a first run can choose differently from a
    // file that simply lacks the keys.
    ChooseLanguage(languageId, languageInternal, exists);
    // The list is refreshed before the snapshot, so the saved index is the language just chosen.
    FLanguageManager->RefreshLanguageList();
    TakeSnapshot();

    if (!exists) {
        // The starting state is saved whole before the question, so that a run ended while it
        // is asked leaves a complete settings file, never an empty one. When even that cannot
        // be written there is no question and no second save.
        bool created = true;
        try {
            SaveSettings();
        } catch (const EIniFileException&) {
            created = false;
        }
        if (created && AskFirstRunQuestion()) {
            try {
                SaveSettings();
            } catch (const EIniFileException& error) {
                ShowError({QString::fromStdString(error.Message())});
            }
        }
    }
    // After a first-run save the snapshot matches the controls, so Save ends disabled.
    UpdateButtons();
    // The registry is brought in line with the marks, which are read, answered or left unchecked.
    // The marks then show what the registry actually holds.
    ApplyShellMarks();
}

// A missing key keeps the default given to the read. Each SetChecked that changes a box fires its
// toggled handler, so the main window follows as values are read.
void TformConfig::ReadSettings(const TIniFile& Ini, int& LanguageId, bool& LanguageInternal) {
    const QString main = FApp.mainSection();
    LanguageId = Ini.ReadInteger(main, QStringLiteral("LanguageID"), LanguageId);
    LanguageInternal = Ini.ReadBool(main, QStringLiteral("LanguageInternal"), false);
    SetChecked(checkBoxStatusBar, Ini.ReadBool(main, QStringLiteral("StatusBar"), true));
    SetChecked(checkBoxShowHints, Ini.ReadBool(main, QStringLiteral("ShowHints"), true));

    const int position = Ini.ReadInteger(main, QStringLiteral("ToolBarPos"), 3);
    // Only 1 and 2 pick left and top; 3 and anything else, such as 0 or 9, select right.
    radioButtonToolBarPosClick(position == 1   ? radioButtonLeft
                               : position == 2 ? radioButtonTop
                                               : radioButtonRight);
    const auto border = [&](const char* Edge) {
        return Ini.ReadBool(main, QStringLiteral("ToolBarBorder") + QLatin1String(Edge), true);
    };
    // Each of the four borders is shown unless its key is written as false.
    FMainWindow.SetToolBarBorders(border("Left"), border("Top"), border("Right"), border("Bottom"));

    SetChecked(checkBoxLoop, Ini.ReadBool(main, QStringLiteral("Loop"), true));
    SetChecked(checkBoxAutoPlay, Ini.ReadBool(main, QStringLiteral("AutoPlay"), true));
    SetChecked(checkBoxAutoCenter, Ini.ReadBool(main, QStringLiteral("CenterForm"), false));
    SetChecked(checkBoxAutoSave, Ini.ReadBool(main, QStringLiteral("SaveOnExit"), false));
    SetChecked(checkBoxSetSizeToImage, Ini.ReadBool(main, QStringLiteral("SetSizeToImage"), true));
    // -1 stands in for a missing key and is passed on as read.
    const int minHeight = Ini.ReadInteger(main, QStringLiteral("windowMinHeight"), -1);
    const int minWidth = Ini.ReadInteger(main, QStringLiteral("windowMinWidth"), -1);
    FMainWindow.SetMinClientSize(minWidth, minHeight);

    const QString shellExt = QStringLiteral("ShellExt");
    for (int i = 0; i < checkListBoxShell->count(); ++i)
        SetShellMark(i, Ini.ReadBool(shellExt, checkListBoxShell->item(i)->text(), false));

    const QString toolbar = QStringLiteral("Toolbar");
    // The defaults are the main window's current values, so a missing key leaves that setting as
    // it is.
    const TColor backColor = static_cast<TColor>(Ini.ReadInteger(
        toolbar, QStringLiteral("BackColor"), static_cast<int>(FMainWindow.BackColor())));
    const bool showComments =
        Ini.ReadBool(toolbar, QStringLiteral("ShowComments"), FMainWindow.CommentsVisible());
    // Out-of-range values are pulled back, for example AnimationSpeed 9 becomes 4 and Zoom -1
    // becomes 0.
    const int speed = std::clamp(
        Ini.ReadInteger(toolbar, QStringLiteral("AnimationSpeed"), FMainWindow.SpeedIndex()), 0, 4);
    const int zoom = std::clamp(
        Ini.ReadInteger(toolbar, QStringLiteral("Zoom"), static_cast<int>(FMainWindow.ZoomMode())),
        0, 2);
    FMainWindow.SetBackColor(backColor);
    FMainWindow.SetCommentsVisible(showComments);
    FMainWindow.SetSpeedIndex(speed);
    FMainWindow.SetZoomMode(static_cast<TZoomMode>(zoom));
    // Off by default: the classic timing stays what a settings file from before the option
    // plays.
    SetChecked(checkBoxBrowserTiming,
               Ini.ReadBool(toolbar, QStringLiteral("BrowserTiming"), false));

    const QString inspector = QStringLiteral("Inspector");
    // A width of 50 in the file becomes 120, and 10000 becomes 4096.
    FMainWindow.SetInspectorWidth(std::clamp(
        Ini.ReadInteger(inspector, QStringLiteral("Width"), FMainWindow.InspectorWidth()),
        MinimumInspectorWidth, MaximumInspectorWidth));
    FMainWindow.SetInspectorVisible(
        Ini.ReadBool(inspector, QStringLiteral("Visible"), FMainWindow.InspectorVisible()));
}

void TformConfig::ChooseLanguage(int LanguageId, bool LanguageInternal, bool SettingsFileExisted) {
    FLanguageManager->ChooseStartLanguage(LanguageId, LanguageInternal, SettingsFileExisted);
}

// The question text has its placeholder filled with the application title, or is shown as it
// stands when it does not format. It returns true only when the user answers yes.
bool TformConfig::AskFirstRunQuestion() {
    const QString title = FMainWindow.ApplicationTitle();
    const QString question = FormatOrUnformatted(
        FTexts.Text(QStringLiteral("ContextMenu"), QStringLiteral("Ask")), {title});
    if (!AskYesNo({question}, title, false, true))
        return false;
    // After a yes, only the gif entry is marked (matched case-insensitively); every other entry is
    // cleared.
    for (int i = 0; i < checkListBoxShell->count(); ++i)
        SetShellMark(i, checkListBoxShell->item(i)->text().compare(QStringLiteral("gif"),
                                                                   Qt::CaseInsensitive) == 0);
    return true;
}

// A failed write throws EIniFileException to the caller. The snapshot is taken only after the
// write returns, so Save stays enabled when writing fails.
void TformConfig::SaveSettings() {
    const QString main = FApp.mainSection();
    const auto flag = [](bool Value) { return Value ? QStringLiteral("1") : QStringLiteral("0"); };
    const auto integer = [](int Value) { return QString::number(Value); };
    // Gathered first and written at once: a run killed while saving, or another copy saving at
    // the same moment, never leaves some keys of one save and some of another.
    std::vector<TIniValue> values{
        {main, QStringLiteral("LanguageID"), integer(FMainWindow.LanguageID())},
        {main, QStringLiteral("Language"), FMainWindow.LanguageName()},
        {main, QStringLiteral("LanguageInternal"), flag(FMainWindow.LanguageInternal())},
        {main, QStringLiteral("StatusBar"), flag(checkBoxStatusBar->isChecked())},
        {main, QStringLiteral("ShowHints"), flag(checkBoxShowHints->isChecked())},
        {main, QStringLiteral("ToolBarPos"), integer(FToolBarPositionTag)},
        {main, QStringLiteral("Loop"), flag(checkBoxLoop->isChecked())},
        {main, QStringLiteral("AutoPlay"), flag(checkBoxAutoPlay->isChecked())},
        {main, QStringLiteral("CenterForm"), flag(checkBoxAutoCenter->isChecked())},
        {main, QStringLiteral("SetSizeToImage"), flag(checkBoxSetSizeToImage->isChecked())},
        {main, QStringLiteral("SaveOnExit"), flag(checkBoxAutoSave->isChecked())},
    };
    for (int i = 0; i < checkListBoxShell->count(); ++i)
        values.push_back(
            {QStringLiteral("ShellExt"), checkListBoxShell->item(i)->text(), flag(ShellMark(i))});

    const QString toolbar = QStringLiteral("Toolbar");
    values.push_back({toolbar, QStringLiteral("BackColor"),
                      integer(static_cast<int>(FMainWindow.BackColor() & 0xFFFFFF))});
    values.push_back(
        {toolbar, QStringLiteral("ShowComments"), flag(FMainWindow.CommentsVisible())});
    // Read at start-up, so it is stored with the other tool-bar choices; otherwise the speed
    // chosen would be lost at every save.
    values.push_back(
        {toolbar, QStringLiteral("AnimationSpeed"), integer(FMainWindow.SpeedIndex())});
    values.push_back(
        {toolbar, QStringLiteral("Zoom"), integer(static_cast<int>(FMainWindow.ZoomMode()))});
    values.push_back(
        {toolbar, QStringLiteral("BrowserTiming"), flag(checkBoxBrowserTiming->isChecked())});
    const QString inspector = QStringLiteral("Inspector");
    values.push_back({inspector, QStringLiteral("Visible"), flag(FMainWindow.InspectorVisible())});
    values.push_back({inspector, QStringLiteral("Width"), integer(FMainWindow.InspectorWidth())});
    FApp.OpenIniFile()->WriteStrings(values);
    TakeSnapshot();
}

// This records what the controls and the main window show now as the saved state. Later
// comparisons in UpdateButtons and the rollback in Cancel rely on it.
void TformConfig::TakeSnapshot() {
    savedLanguageIndex = LanguageIndex();
    savedToolBarPos = FToolBarPositionTag;
    for (int i = 0; i < checkListBoxShell->count(); ++i)
        checkListBoxShell->item(i)->setData(SavedMarkRole, ShellMark(i));
    for (QCheckBox* box : CheckBoxes())
        box->setProperty(TagProperty, box->isChecked() ? 1 : 0);
    savedBackColor = FMainWindow.BackColor();
    savedShowComments = FMainWindow.CommentsVisible();
    savedZoom = FMainWindow.ZoomMode();
}

// Changed is true when any tracked value differs from the snapshot. The shell loop stops at the
// first difference, and the check-box loop short-circuits once changed is true.
bool TformConfig::UpdateButtons() {
    bool changed =
        LanguageIndex() != savedLanguageIndex || FToolBarPositionTag != savedToolBarPos ||
        FMainWindow.BackColor() != savedBackColor || FMainWindow.ZoomMode() != savedZoom ||
        FMainWindow.CommentsVisible() != savedShowComments;
    for (int i = 0; !changed && i < checkListBoxShell->count(); ++i)
        changed = ShellMark(i) != checkListBoxShell->item(i)->data(SavedMarkRole).toBool();
    for (QCheckBox* box : CheckBoxes())
        changed = changed || box->isChecked() != (box->property(TagProperty).toInt() == 1);
    buttonSave->setEnabled(changed);
    // OK is disabled while no language is selected (index -1).
    buttonOk->setEnabled(LanguageIndex() != -1);
    return changed;
}

// Each extension is registered or unregistered according to its mark. After the flush every mark
// is set from a query, so an entry the registry refused ends up unchecked. That also re-runs
// UpdateButtons through itemChanged.
void TformConfig::ApplyShellMarks() {
    const QString title = FMainWindow.ApplicationTitle();
    const QString caption = FormatOrUnformatted(
        FTexts.Text(QStringLiteral("ContextMenu"), QStringLiteral("Command")), {title});
    const std::unique_ptr<TRegistry> registry = CreateFileTypeRegistry();
    std::vector<TShellContexMenu> menus;
    for (int i = 0; i < checkListBoxShell->count(); ++i) {
        const QString name = checkListBoxShell->item(i)->text();
        TShellContexMenu menu;
        // For the item "gif" this gives the extension ".gif" and the default class "gifFile".
        menu.Extension = u'.' + name;
        menu.Caption = caption;
        menu.Verb = QStringLiteral("Pelo");
        menu.DefaultClass = name + QStringLiteral("File");
        menu.Program = QCoreApplication::applicationFilePath();
        // %1 is left for the file's path and quoted, so paths with spaces stay a single argument.
        menu.Parameters = QStringLiteral("\"%1\"");
        ManageShellVerb(*registry, ShellMark(i) ? svmRegister : svmUnregister, menu, false);
        menus.push_back(menu);
    }
    registry->Flush();
    for (int i = 0; i < checkListBoxShell->count(); ++i)
        SetShellMark(i, ManageShellVerb(*registry, svmQuery, menus[i], false));
    const QString problem = registry->Problem();
    // An empty problem clears the tooltip; otherwise it shows there and in the log.
    checkListBoxShell->setToolTip(problem);
    if (!problem.isEmpty())
        qWarning("%s", qUtf8Printable(problem));
}

// The FDestroyed flag makes repeated calls save at most once, and only when auto-save is checked.
void TformConfig::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (!checkBoxAutoSave->isChecked())
        return;
    try {
        SaveSettings();
    } catch (const EIniFileException& error) {
        ShowError({QString::fromStdString(error.Message())});
    }
}

// --- Handlers ---

void TformConfig::radioButtonToolBarPosClick(QObject* Sender) {
    // When the sender is none of the three buttons (for example nullptr from Cancel), the position
    // is left as it is. Only the buttons are re-evaluated.
    for (QRadioButton* radio : {radioButtonLeft, radioButtonTop, radioButtonRight}) {
        if (Sender != radio)
            continue;
        // The Tag number becomes the stored position, which SaveSettings writes and TakeSnapshot
        // records.
        FToolBarPositionTag = radio->property(TagProperty).toInt();
        radio->setChecked(true);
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

// Loop, auto-play, auto-center, size-to-image and auto-save have no live effect here; their
// handlers only update Save.
void TformConfig::checkBoxLoopClick() {
    UpdateButtons();
}

void TformConfig::checkBoxAutoPlayClick() {
    UpdateButtons();
}

void TformConfig::checkBoxBrowserTimingClick() {
    FMainWindow.SetBrowserTiming(checkBoxBrowserTiming->isChecked());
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

// On a failed write the error is shown and Save stays enabled, since the snapshot was not taken.
void TformConfig::buttonSaveClick() {
    try {
        SaveSettings();
    } catch (const EIniFileException& error) {
        ShowError({QString::fromStdString(error.Message())});
        return;
    }
    buttonSave->setEnabled(false);
}

// OK writes nothing to the settings file; it only applies the shell marks to the registry before
// closing.
void TformConfig::buttonOkClick() {
    ApplyShellMarks();
    accept();
}

// The language, tool-bar position and check boxes return to the snapshot, and the main window
// follows through their handlers. The shell marks are then applied as they stand.
void TformConfig::buttonCancelClick() {
    if (LanguageIndex() != savedLanguageIndex)
        FLanguageManager->SelectIndex(savedLanguageIndex);
    // A saved tag other than 1, 2 or 3 gives nullptr, which leaves the position unchanged.
    QRadioButton* saved = savedToolBarPos == 1   ? radioButtonLeft
                          : savedToolBarPos == 2 ? radioButtonTop
                          : savedToolBarPos == 3 ? radioButtonRight
                                                 : nullptr;
    radioButtonToolBarPosClick(saved);
    // SetChecked fires toggled, so each restored box also sets the main window back.
    for (QCheckBox* box : CheckBoxes()) {
        const bool savedState = box->property(TagProperty).toInt() == 1;
        if (box->isChecked() != savedState)
            SetChecked(box, savedState);
    }
    ApplyShellMarks();
    // This calls the base reject directly, because the override below calls this handler and would
    // loop otherwise.
    QDialog::reject();
}

// Escape and the close button end up here, so they roll back exactly as the Cancel button does.
void TformConfig::reject() {
    buttonCancelClick();
}

void TformConfig::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

// The language list is rebuilt each time the dialog is shown, and Save and OK are re-evaluated
// against it.
void TformConfig::FormShow() {
    FLanguageManager->RefreshLanguageList();
    UpdateButtons();
}

// --- Texts ---

void TformConfig::ApplyTexts() {
    const auto text = [this](const char* Section, const char* Key) {
        return FTexts.Text(QLatin1String(Section), QLatin1String(Key));
    };
    // Each key is looked up in the Preferences section, and the text it finds replaces the
    // control's caption.
    const std::pair<const char*, QAbstractButton*> buttons[] = {
        {"StatusBar", checkBoxStatusBar},
        {"ShowHints", checkBoxShowHints},
        {"Loop", checkBoxLoop},
        {"AutoPlay", checkBoxAutoPlay},
        {"BrowserTiming", checkBoxBrowserTiming},
        {"CenterForm", checkBoxAutoCenter},
        {"SetSizeToImage", checkBoxSetSizeToImage},
        {"SaveOnExit", checkBoxAutoSave},
        {"Button_Ok", buttonOk},
        {"Button_Cancel", buttonCancel},
        {"Button_Save", buttonSave},
    };
    for (const auto& [key, button] : buttons)
        button->setText(text("Preferences", key));
    const std::pair<const char*, QGroupBox*> groups[] = {
        {"GroupShow", groupBoxShow},
        {"GroupLanguage", groupBoxLanguage},
        {"GroupTooBarPos", groupBoxToolbarPos},
        {"GroupAnimation", groupBoxAnimation},
        {"GroupShellExt", groupBoxShellExt},
        {"GroupProgram", groupBoxProg},
    };
    for (const auto& [key, group] : groups)
        group->setTitle(text("Preferences", key));
    btnLng->setToolTip(text("LanguageFile", "ButtonHint"));
    // The language manager adds the file's name and credit line when a language is chosen.
    kxLinkLabelFileName->setToolTip(text("LanguageFile", "Edit"));
}
