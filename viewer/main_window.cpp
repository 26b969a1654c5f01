// The main window's creation, texts, caption, status line, timers, keyboard and the reaction to
// the user moving or sizing it. Loading, playback, layout and the commands are in the
// main_window_*.cpp files beside this one.
#include "viewer/main_window.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "gif/gif_image.h"
#include "support/drop_file_panel.h"
#include "support/maker.h"
#include "support/message_boxes.h"
#include "support/message_catalogue.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "viewer/folder_list.h"
#include "viewer/frame_inspector.h"
#include "viewer/neighbour_prefetch.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "viewer/progressive_decode.h"
#include "viewer/tool_icon.h"
#include "viewer/viewer_draw_flags.h"
#include "widgets/path_elider.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// The frame around a window of this program as the window manager last drew it.
std::optional<QMargins> LastFrameMargins;

// How long after the last move or resize the program did not cause the user's move or size
// counts as ended.
constexpr int MoveQuietMs = 300;
// Interval of timerAdv, which FormActivate starts on the first activation; when it fires the
// stored credit text is cleared, so from about 50 seconds after that activation a blank hint
// leaves the first status panel empty instead of showing the credit.
constexpr int CreditMs = 50000;
// Delay of the single-shot timerAutoCenter: WMExitSizeMove restarts it after the user changed the
// window's size, so the window is centred 450 ms after the size last settled, not on every step of
// the drag.
constexpr int AutoCenterMs = 450;

// The catalogue keys of the picture kinds, in kind order.
constexpr std::array<const char*, PictureKindCount> KindKeys = {
    "Empty",    "Unknown", "AnimatedGif", "Gif",  "Jpeg", "Bitmap", "Icon",   "EnhancedMetafile",
    "Metafile", "Png",     "Webp",        "Tiff", "Tga",  "Svg",    "Netpbm", "Xpm",
    "Xbm",      "Icns",    "Wbmp"};

// The tool bar as a classic flat tool bar: 16-pixel images on buttons with small margins and no
// gaps, so that the whole column fits beside a picture in a window of the design size. Desktop
// styles pad tool buttons for touch-sized bars, which would push the last buttons into an
// overflow menu.
constexpr int ToolImageSize = 16;
// Added on each side of a tool button's contents by TCompactToolStyle::sizeFromContents, so
// contents of 16 by 16 pixels give a button of 22 by 22.
constexpr int ToolButtonMargin = 3;

// Proxy over the application style that changes only tool-bar metrics and the size of tool
// buttons; every other metric and element is passed to the base style. CreateToolBar sets it on
// the bar and on each button it adds.
class TCompactToolStyle : public QProxyStyle {
public:
    // Icon size 16, no spacing between items, a one-pixel item margin and frame, six-pixel
    // separators; every other metric is the base style's.
    int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                    const QWidget* Widget) const override {
        switch (Metric) {
        case PM_ToolBarIconSize:
            return ToolImageSize;
        case PM_ToolBarItemSpacing:
            return 0;
        case PM_ToolBarItemMargin:
        case PM_ToolBarFrameWidth:
            return 1;
        case PM_ToolBarSeparatorExtent:
            return 6;
        default:
            return QProxyStyle::pixelMetric(Metric, Option, Widget);
        }
    }
    QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                           const QWidget* Widget) const override {
        // Only tool buttons change: the base style's padding is bypassed and the contents size
        // plus ToolButtonMargin on each side is returned, e.g. 16 by 16 becomes 22 by 22.
        if (Type == CT_ToolButton)
            return Size + QSize(2 * ToolButtonMargin, 2 * ToolButtonMargin);
        return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    }
};

} // namespace

// FDocument is built from FDrawFlags in this list, so FDrawFlags has to be declared before
// FDocument in the class: members are set in declaration order, not in the order written here.
TformPelo::TformPelo(TTextStore& Texts, QStringList Arguments, QWidget* Parent)
    : QMainWindow(Parent), FArguments(std::move(Arguments)), FDrawFlags(ViewerDrawFlags()),
      FDocument(std::make_unique<TPictureDocument>(FDrawFlags)), FTexts(Texts) {
    setObjectName(QStringLiteral("formPelo"));
    resize(521, 338);
    // Controls come first: the connections below and the later Create steps use imagePreview,
    // statusBarMain and the timers made here.
    CreateControls();
    // The document asks the window for the worded name of a picture kind; the lambda reads FTexts
    // at each call, so names asked for after a text change are in the new texts.
    FDocument->SetKindNames([this](TPictureKind Kind) { return KindName(Kind); });
    imagePreview->SetPicture(&FDocument->Picture());
    // The preview is pointed at the document's picture now and again each time the document
    // replaces it, so it draws the current picture object.
    connect(FDocument.get(), &TPictureDocument::PictureReplaced, this,
            [this] { imagePreview->SetPicture(&FDocument->Picture()); });
    connect(FDocument.get(), &TPictureDocument::PlaybackStateChanged, this,
            &TformPelo::PlaybackStateChanged);
    connect(FDocument.get(), &TPictureDocument::WebPFrameShown, this, &TformPelo::WebPFrameShown);
    connect(FDocument.get(), &TPictureDocument::LoadProgress, this,
            &TformPelo::imagePreviewProgress);
    CreateActions();
    CreateBrowseActions();
    CreateMenus();
    // The tool bar comes after the actions and the three pop-up menus that its buttons take.
    CreateToolBar();
    CreateZoomActions();
    CreateInspector();
    // FormCreate follows all creation: it opens with an empty name and calls ShadeHotImages, which
    // sets new images on the actions made above.
    FormCreate();
    // Connected last, after every control and action exists; the first texts are applied in
    // FormShow through ApplyInternalTexts.
    connect(&FTexts, &TTextStore::Changed, this, &TformPelo::ApplyTexts);
}

TformPelo::~TformPelo() {
    // FormDestroy guards itself with FDestroying, so its work runs at most once even if it was
    // reached before the destructor.
    FormDestroy();
}

// Has to be called before the window is shown: FormShow passes FConfig to LoadPreferences,
// OpenStartUpPicture passes FApp to RestorePlacement, and every Pref method reads FConfig.
void TformPelo::SetConfig(TformConfig* Config, TKx_App* App) {
    FConfig = Config;
    FApp = App;
}

// --- Creation ---

void TformPelo::CreateControls() {
    // The drop panel is the central widget and the parent of everything in the window's body, so a
    // file dropped anywhere there reaches kx_PanelDropFileDropFiles; FormActivate switches its
    // accepting on.
    kx_PanelDropFile = new TKx_PanelDropFile(this);
    kx_PanelDropFile->setFrameShape(QFrame::NoFrame);
    kx_PanelDropFile->OnDropFiles = [this](TWMDropFiles& Msg) { kx_PanelDropFileDropFiles(Msg); };
    setCentralWidget(kx_PanelDropFile);

    auto* layout = new QVBoxLayout(kx_PanelDropFile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bevelMainTop = new QFrame(kx_PanelDropFile);
    bevelMainTop->setFrameShape(QFrame::HLine);
    bevelMainTop->setFrameShadow(QFrame::Sunken);
    bevelMainTop->setFixedHeight(4);
    layout->addWidget(bevelMainTop);

    // Stacks the picture panel above the comments panel; as its children can't collapse, the
    // comments panel keeps the minimum height FormCreate gives it.
    splitterHor = new QSplitter(Qt::Vertical, kx_PanelDropFile);
    splitterHor->setHandleWidth(3);
    splitterHor->setOpaqueResize(true);
    splitterHor->setChildrenCollapsible(false);
    layout->addWidget(splitterHor, 1);

    panelImage = new QWidget(splitterHor);
    auto* imageLayout = new QVBoxLayout(panelImage);
    imageLayout->setContentsMargins(4, 4, 4, 4);
    scrollBoxImage = new QScrollArea(panelImage);
    scrollBoxImage->setFrameShape(QFrame::NoFrame);
    // The content widget keeps the size the layout code gives it rather than the viewport's, so a
    // picture larger than the view can be scrolled.
    scrollBoxImage->setWidgetResizable(false);
    scrollBoxImage->setAutoFillBackground(true);
    scrollContent = new QWidget;
    scrollContent->setAutoFillBackground(true);
    scrollBoxImage->setWidget(scrollContent);
    // Resizes of the viewport are caught in eventFilter, which lays the picture out again.
    scrollBoxImage->viewport()->installEventFilter(this);
    imageLayout->addWidget(scrollBoxImage);
    imagePreview = new TPictureControl(scrollContent);
    imagePreview->setFocusPolicy(Qt::StrongFocus);
    connect(imagePreview, &TPictureControl::DoubleClicked, this, &TformPelo::imagePreviewDblClick);
    // Focus given to the scroll area passes on to the picture, which handles the frame and zoom
    // keys.
    scrollBoxImage->setFocusProxy(imagePreview);

    panelMemo = new QFrame(splitterHor);
    panelMemo->setFrameShape(QFrame::StyledPanel);
    panelMemo->setFrameShadow(QFrame::Sunken);
    auto* memoLayout = new QVBoxLayout(panelMemo);
    memoLayout->setContentsMargins(4, 4, 4, 4);
    memoComments = new QPlainTextEdit(panelMemo);
    memoComments->setReadOnly(true);
    memoComments->setFrameShape(QFrame::NoFrame);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memoComments->setFocusPolicy(Qt::StrongFocus);
    {
        // The read-only comments take the button colour as background, so they don't look like a
        // field to type in.
        QPalette palette = memoComments->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        memoComments->setPalette(palette);
    }
    memoLayout->addWidget(memoComments);
    splitterHor->addWidget(panelImage);
    splitterHor->addWidget(panelMemo);
    splitterHor->setStretchFactor(0, 1);
    splitterHor->setStretchFactor(1, 0);
    // 56 pixels for the comments and the rest of the 338-pixel height given by resize above for
    // the picture; the splitter scales these in proportion to its real height.
    splitterHor->setSizes({338 - 56, 56});
    connect(splitterHor, &QSplitter::splitterMoved, this, [this] {
        // Comments count as visible only while their panel has some height; the picture is laid
        // out again for the space the drag gave or took.
        SetCommentsVisible(memoComments->isVisible() && memoComments->height() > 0);
        LayoutPicture();
    });

    bevelMainBottom = new QFrame(kx_PanelDropFile);
    bevelMainBottom->setFrameShape(QFrame::HLine);
    bevelMainBottom->setFrameShadow(QFrame::Sunken);
    bevelMainBottom->setFixedHeight(4);
    layout->addWidget(bevelMainBottom);

    statusBarMain = new TStatusPanels(this);
    // Three panels of 400, 60 and 20 pixels; panel 0 carries the hints, the credit and warnings
    // written by kx_AppliHint, and the window draws the panels through statusBarMainDrawPanel.
    statusBarMain->SetPanels({{400, QString(), Qt::AlignLeft, true, false},
                              {60, QString(), Qt::AlignRight, true, false},
                              {20, QString(), Qt::AlignLeft, false, false}});
    statusBarMain->OnDrawPanel = [this](int Index, const QRect& Rect) {
        statusBarMainDrawPanel(Index, Rect);
    };
    connect(statusBarMain, &TStatusPanels::DoubleClicked, this, &TformPelo::statusBarMainDblClick);
    setStatusBar(statusBarMain);

    timerAdv.setSingleShot(true);
    timerAdv.setInterval(CreditMs);
    connect(&timerAdv, &QTimer::timeout, this, &TformPelo::timerAdvTimer);
    timerAutoCenter.setSingleShot(true);
    timerAutoCenter.setInterval(AutoCenterMs);
    connect(&timerAutoCenter, &QTimer::timeout, this, &TformPelo::timerAutoCenterTimer);
    // Each move or resize event restarts this timer in UserMoveOrSize, so WMExitSizeMove runs only
    // once no such event has come for MoveQuietMs.
    timerMoveQuiet.setSingleShot(true);
    timerMoveQuiet.setInterval(MoveQuietMs);
    connect(&timerMoveQuiet, &QTimer::timeout, this, &TformPelo::WMExitSizeMove);
}

void TformPelo::CreateActions() {
    // Each action is a TTagAction with a tag, an image from the toolbar group when Image is not
    // negative, and a shortcut limited to this window; adding it to the window makes its shortcut
    // work even without a visible button or menu entry.
    const auto make = [this](const char* Name, int Image, const QKeySequence& Key, int Tag) {
        auto* action = new TTagAction(QString(), this, Tag);
        action->setObjectName(QLatin1String(Name));
        if (Image >= 0)
            action->setIcon(ToolImage(QStringLiteral("toolbar"), Image));
        action->setShortcut(Key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    // Tag 1 marks the second command of each handler shared by two actions: open with preview,
    // stop, and save window size.
    actionOpenFile = make("actionOpenFile", 0, QKeySequence(QStringLiteral("Ctrl+O")), 0);
    actionOpenFilePreview =
        make("actionOpenFilePreview", -1, QKeySequence(QStringLiteral("Ctrl+Shift+O")), 1);
    actionCloseFile = make("actionCloseFile", 1, QKeySequence(QStringLiteral("Ctrl+F4")), 0);
    actionCopyImage = make("actionCopyImage", 2, QKeySequence(QStringLiteral("Ctrl+C")), 0);
    actionShowComments = make("actionShowComments", 4, QKeySequence(QStringLiteral("Alt+C")), 0);
    actionHideComments = make("actionHideComments", 4, QKeySequence(QStringLiteral("Alt+C")), 0);
    actionBackColor = make("actionBackColor", 12, QKeySequence(QStringLiteral("Ctrl+B")), 0);
    actionPickBackColor = make("actionPickBackColor", -1, QKeySequence(), 0);
    actionAnimationSpeed = make("actionAnimationSpeed", 5, QKeySequence(), 0);
    actionZoom = make("actionZoom", 11, QKeySequence(), 0);
    actionStart = make("actionStart", 6, QKeySequence(QStringLiteral("Ctrl+P")), 0);
    actionPause = make("actionPause", 7, QKeySequence(), 0);
    actionStop = make("actionStop", 8, QKeySequence(QStringLiteral("Ctrl+Shift+P")), 1);
    actionFrameControl = make("actionFrameControl", 9, QKeySequence(), 0);
    actionConfig = make("actionConfig", 10, QKeySequence(QStringLiteral("F3")), 0);
    actionSaveWinSize = make("actionSaveWinSize", -1, QKeySequence(QStringLiteral("Shift+F3")), 1);
    actionAbout = make("actionAbout", 3, QKeySequence(QStringLiteral("F1")), 0);
    actionHideComments->setCheckable(true);
    for (QAction* checkable :
         {static_cast<QAction*>(actionOpenFile), static_cast<QAction*>(actionBackColor),
          static_cast<QAction*>(actionConfig), static_cast<QAction*>(actionAbout)})
        checkable->setCheckable(true);

    // Actions that share a handler pass themselves, so that the handler can tell them apart.
    connect(actionOpenFile, &QAction::triggered, this,
            [this] { actionOpenFilePreviewExecute(actionOpenFile); });
    connect(actionOpenFilePreview, &QAction::triggered, this,
            [this] { actionOpenFilePreviewExecute(actionOpenFilePreview); });
    connect(actionCloseFile, &QAction::triggered, this, &TformPelo::actionCloseFileExecute);
    connect(actionCopyImage, &QAction::triggered, this, &TformPelo::actionCopyImageExecute);
    connect(actionShowComments, &QAction::triggered, this, &TformPelo::actionShowCommentsExecute);
    connect(actionHideComments, &QAction::triggered, this, &TformPelo::actionHideCommentsExecute);
    connect(actionBackColor, &QAction::triggered, this, &TformPelo::actionBackColorExecute);
    connect(actionStart, &QAction::triggered, this, &TformPelo::actionStartExecute);
    connect(actionPause, &QAction::triggered, this,
            [this] { actionPauseStopExecute(actionPause); });
    connect(actionStop, &QAction::triggered, this, [this] { actionPauseStopExecute(actionStop); });
    connect(actionConfig, &QAction::triggered, this, [this] { actionConfigExecute(actionConfig); });
    connect(actionSaveWinSize, &QAction::triggered, this,
            [this] { actionConfigExecute(actionSaveWinSize); });
    connect(actionAbout, &QAction::triggered, this, &TformPelo::actionAboutExecute);
    // The picture's drop-down buttons open their menus; their actions exist to be enabled.

    // Closing keys of a Linux desktop: the same orderly close as the window's close button.
    auto* quit = new QAction(this);
    quit->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Q")), QKeySequence(QStringLiteral("Ctrl+W"))});
    quit->setShortcutContext(Qt::WindowShortcut);
    // Goes through close(), so closeEvent's wait for an open in progress and its saving of
    // preferences apply to these keys too.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    CreateSaveActions();
}

void TformPelo::CreateMenus() {
    popupMenuControl = new QMenu(this);
    // Each time the frame menu is about to open, popupMenuControlPopup runs first.
    connect(popupMenuControl, &QMenu::aboutToShow, this, &TformPelo::popupMenuControlPopup);
    const std::array<QKeySequence, 4> frameKeys = {
        QKeySequence(Qt::Key_Home), QKeySequence(QStringLiteral("Ctrl+Left")),
        QKeySequence(QStringLiteral("Ctrl+Right")), QKeySequence(Qt::Key_End)};
    for (int i = 0; i < 4; ++i) {
        QAction* item = popupMenuControl->addAction(QString());
        // Tags 1 to 4 give first, prior, next and last frame, the same order as frameKeys here and
        // the texts in ApplyTexts.
        item->setProperty("Tag", i + 1);
        // Shown in the menu; the keys themselves are handled by FormKeyDown.
        item->setShortcut(frameKeys[i]);
        // With widget context the shortcut is live only inside the menu itself, so the window's
        // keys meet no second claim on Home, End and Ctrl with the arrows.
        item->setShortcutContext(Qt::WidgetShortcut);
        connect(item, &QAction::triggered, this, [this, item] { menuControl(item); });
        FrameItems[i] = item;
    }

    popupMenuZoom = new QMenu(this);
    // The group makes the zoom items exclusive: checking one unchecks the other two.
    auto* zoomGroup = new QActionGroup(popupMenuZoom);
    for (int i = 0; i < 3; ++i) {
        // Kept in FZoomIcons, which ShadeHotImages fetches again with the palette's shadow colour.
        FZoomIcons[i] = ToolImage(QStringLiteral("zoom"), i);
        QAction* item = popupMenuZoom->addAction(FZoomIcons[i], QString());
        item->setCheckable(true);
        item->setProperty("Tag", i);
        zoomGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { mniZoomClick(item); });
        ZoomItems[i] = item;
    }

    popupMenuSpeed = new QMenu(this);
    auto* speedGroup = new QActionGroup(popupMenuSpeed);
    // Index 2, 100%, is the speed FormShow selects by default with SetSpeedIndex(2).
    const std::array<const char*, 5> speedCaptions = {"25%", "50%", "100%", "200%", "300%"};
    for (int i = 0; i < 5; ++i) {
        FSpeedIcons[i] = ToolImage(QStringLiteral("speed"), i);
        QAction* item = popupMenuSpeed->addAction(FSpeedIcons[i], QLatin1String(speedCaptions[i]));
        item->setCheckable(true);
        item->setProperty("Tag", i);
        speedGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { menuChangeSpeed(item); });
        SpeedItems[i] = item;
    }
}

void TformPelo::CreateToolBar() {
    toolBarMain = new QToolBar(this);
    toolBarMain->setObjectName(QStringLiteral("toolBarMain"));
    toolBarMain->setMovable(false);
    toolBarMain->setFloatable(false);
    toolBarMain->setContextMenuPolicy(Qt::PreventContextMenu);
    // With the context menu prevented as well, the user has no way to hide or move the bar.
    toolBarMain->toggleViewAction()->setEnabled(false);
    // If the first toolbar image is not among the resources, the buttons show their texts instead
    // of empty images.
    const bool images = QFile::exists(QStringLiteral(":/toolbar/normal/0.svg"));
    toolBarMain->setToolButtonStyle(images ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    auto* compactStyle = new TCompactToolStyle;
    // QWidget::setStyle does not take ownership of a style, so the window is made its parent and
    // deletes it.
    compactStyle->setParent(this);
    toolBarMain->setStyle(compactStyle);
    toolBarMain->setIconSize(QSize(ToolImageSize, ToolImageSize));
    addToolBar(Qt::RightToolBarArea, toolBarMain);

    // Each button takes the bar's style, shows its action, takes no focus so that keys stay with
    // the picture, and with a menu opens it at once on a press instead of running the action. The
    // window filters the button's events for hints and the Shift-click that starts pick mode.
    const auto button = [this](const char* Name, QAction* Action, QMenu* Menu = nullptr) {
        auto* toolButton = new QToolButton(toolBarMain);
        toolButton->setObjectName(QLatin1String(Name));
        toolButton->setStyle(toolBarMain->style());
        toolButton->setDefaultAction(Action);
        toolButton->setAutoRaise(true);
        toolButton->setFocusPolicy(Qt::NoFocus);
        if (Menu != nullptr) {
            toolButton->setMenu(Menu);
            toolButton->setPopupMode(QToolButton::InstantPopup);
        }
        toolButton->installEventFilter(this);
        toolBarMain->addWidget(toolButton);
        return toolButton;
    };
    toolButtonOpenFile = button("toolButtonOpenFile", actionOpenFile);
    toolButtonCloseFile = button("toolButtonCloseFile", actionCloseFile);
    toolButtonCopyImage = button("toolButtonCopyImage", actionCopyImage);
    toolButtonComments = button("toolButtonComments", actionShowComments);
    toolButtonBackColor = button("toolButtonBackColor", actionBackColor);
    toolButtonStartStop = button("toolButtonStartStop", actionStart);
    toolButtonControl = button("toolButtonControl", actionFrameControl, popupMenuControl);
    toolButtonZoom = button("toolButtonZoom", actionZoom, popupMenuZoom);
    toolButtonSpeed = button("toolButtonSpeed", actionAnimationSpeed, popupMenuSpeed);
    toolBarMain->addSeparator();
    toolButtonConfig = button("toolButtonConfig", actionConfig);
    toolButtonAbout = button("toolButtonAbout", actionAbout);
}

void TformPelo::FormCreate() {
    // Before the first playback state is shown: the play button's action carries Ctrl+P.
    FPlayShortCut = QKeySequence(QStringLiteral("Ctrl+P"));
    FCommentsShortCut = QKeySequence(QStringLiteral("Alt+C"));
    FDestroying = false;
    FActivated = false;
    FShown = false;
    // Playback and pick mode go through their setters, so the buttons and hints that depend on
    // them start in the stopped, non-picking state.
    SetPlaying(false);
    FWasPlaying = false;
    FSizing = false;
    SetPickMode(false);

    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for two scroll-bar arrows with margins: with an arrow extent of 16 pixels the comments
    // panel is at least (16 + 4) * 2 + 4 = 44 pixels tall.
    panelMemo->setMinimumHeight((arrow + 4) * 2 + 4);

    // Hidden until a load reports progress; the range is in percent.
    FProgressBar = new QProgressBar(statusBarMain);
    FProgressBar->setRange(0, 100);
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();

    OpenPicture(QString());
    ShadeHotImages();
    // The colour chosen last starts as the palette's base colour.
    FLastChosenColor = palette().color(QPalette::Base);

    FCreditText = InternalCreditText();
    FWebAddress = QLatin1String(MakerWebAddress);
    FMinClientWidth = -1;
    FMinClientHeight = -1;
    kx_AppliHint(QString());
    // Filters every event of the application, which is how eventFilter sees key presses in any
    // child of this window; FormDestroy removes the filter before anything else.
    qApp->installEventFilter(this);
}

void TformPelo::ShadeHotImages() {
    const QColor shadow = palette().color(QPalette::Dark);
    // Tool images are fetched again only when the palette's dark colour is not mid grey; each call
    // then passes mid grey and that dark colour to ToolImage.
    if (shadow.rgb() == qRgb(0x80, 0x80, 0x80))
        return;
    const auto shade = [&](const QString& Group, int Index) {
        return ToolImage(Group, Index, qRgb(0x80, 0x80, 0x80), shadow.rgb());
    };
    // Index 4 serves both the show and the hide comments action, as in CreateActions.
    const std::array<std::pair<TTagAction*, int>, 13> images = {{{actionOpenFile, 0},
                                                                 {actionCloseFile, 1},
                                                                 {actionCopyImage, 2},
                                                                 {actionAbout, 3},
                                                                 {actionShowComments, 4},
                                                                 {actionHideComments, 4},
                                                                 {actionAnimationSpeed, 5},
                                                                 {actionStart, 6},
                                                                 {actionPause, 7},
                                                                 {actionStop, 8},
                                                                 {actionFrameControl, 9},
                                                                 {actionConfig, 10},
                                                                 {actionZoom, 11}}};
    for (const auto& [action, index] : images)
        action->setIcon(shade(QStringLiteral("toolbar"), index));
    actionBackColor->setIcon(shade(QStringLiteral("toolbar"), 12));
    for (int i = 0; i < 5; ++i)
        FSpeedIcons[i] = shade(QStringLiteral("speed"), i);
    for (int i = 0; i < 3; ++i)
        FZoomIcons[i] = shade(QStringLiteral("zoom"), i);
}

void TformPelo::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // FShown turns true near the end of FormShow, so a window hidden and shown again runs FormShow
    // only once.
    if (!FShown)
        FormShow();
}

void TformPelo::FormShow() {
    ApplyInternalTexts();
    // Defaults set before LoadPreferences reads the saved preferences: the base colour as
    // background, comments shown, speed index 2 (100%) and actual size.
    SetBackColor(QRgbToColor(palette().color(QPalette::Base).rgb()));
    SetCommentsVisible(true);
    SetSpeedIndex(2);
    SetZoomMode(zmActualSize);
    LoadPreferences(FConfig);
    RefreshHints();
    // Set before any picture opens, so that from here resizeEvent refreshes the caption and
    // ApplyTexts refreshes the hints.
    FShown = true;
    const QString argument = FArguments.isEmpty() ? QString() : FArguments.first();
    // An animation whose first frame its prefetch has decoded opens once the window is on
    // screen (this event comes before it is), so that the first frame shows while the rest is
    // decoded. Everything else opens here, before the window is first drawn.
    if (!argument.isEmpty() && PrefetchHasFirstFrame(argument.toStdString()))
        QMetaObject::invokeMethod(
            this, [this, argument] { OpenStartUpPicture(argument); }, Qt::QueuedConnection);
    else
        OpenStartUpPicture(argument);
    // The frame keys work at once: the picture area has the focus, not the comments.
    imagePreview->setFocus(Qt::OtherFocusReason);
}

void TformPelo::OpenStartUpPicture(const QString& Argument) {
    // Any name is opened as it stands ("*" and "?" are ordinary characters of a file name here):
    // a missing file or a folder gets the failed open's box, not an empty window in silence.
    if (!Argument.isEmpty())
        OpenPicture(Argument);
    // With no picture open afterwards, because no name was given or the open failed, the saved
    // placement is restored, the window centred in the work area and laid out.
    if (FileName().isEmpty()) {
        RestorePlacement(FApp, this);
        timerAutoCenterTimer();
        FormResize();
    }
}

void TformPelo::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
    // FActivated stays true once FormActivate has run, so only the first activation starts the
    // credit timer and switches drops on.
    if (Event->type() == QEvent::ActivationChange && isActiveWindow() && !FActivated)
        FormActivate();
}

void TformPelo::FormActivate() {
    // The credit shows from the first activation until timerAdv fires, 50 seconds later.
    timerAdv.start();
    kx_PanelDropFile->SetAccept(true);
    FActivated = true;
}

void TformPelo::closeEvent(QCloseEvent* Event) {
    // The picture being opened is waited for: the window closes once OpenPicture has ended.
    if (FOpening) {
        FCloseAfterOpen = true;
        Event->ignore();
        return;
    }
    // FClosing makes the stop of playback and painters, the leaving of full screen and the saving
    // of preferences happen once, even if close is asked for again.
    if (!FClosing) {
        FClosing = true;
        SetPlaying(false);
        // Gif() is null when the open picture is not a GIF, so painters are stopped only when
        // there is one.
        if (Gif() != nullptr)
            Gif()->StopAllPainters();
        // The placement saved is the window's own, not the screen's.
        SetFullScreen(false);
        SavePreferencesOnExit(FConfig);
    }
    QMainWindow::closeEvent(Event);
}

// FormDestroy runs from the destructor and is guarded to run once.
void TformPelo::FormDestroy() {
    if (FDestroying)
        return;
    FDestroying = true;
    // The application-wide filter goes first, so no further event reaches eventFilter while the
    // window is torn down; the timers stop so none of their slots can fire.
    qApp->removeEventFilter(this);
    timerAdv.stop();
    timerAutoCenter.stop();
    timerMoveQuiet.stop();
    // The drop callback is cleared before the picture is closed, so a drop during teardown calls
    // nothing on this window.
    kx_PanelDropFile->OnDropFiles = nullptr;
    ClosePicture();
    // The document goes before the control does.
    imagePreview->SetPicture(nullptr);
}

// --- Texts ---

QString TformPelo::ApplicationTitle() const {
    // The global function of the same name, reached with ::, since this member hides it.
    return ::ApplicationTitle();
}

void TformPelo::ApplyInternalTexts() {
    FLanguageName = QStringLiteral("Internal (English)");
    FLanguageID = 9;
    FLanguageInternal = true;
    // The English catalogue is chosen before ApplyTexts reads from it.
    SelectCatalogue(clEnglish);
    ApplyTexts();
    // A language file's credit line gives way to the maker's again.
    SetCreditText(InternalCreditText());
}

QString TformPelo::InternalCreditText() const {
    return QStringLiteral("%1 \u00a9 %2 - %3")
        .arg(ApplicationTitle(), QLatin1String(MakerName), QLatin1String(MakerWebAddress));
}

void TformPelo::SetLanguage(int Id, const QString& Name, bool Internal) {
    // Only records the language; the texts themselves are read again through the store's Changed
    // signal or ApplyInternalTexts.
    FLanguageID = Id;
    FLanguageName = Name;
    FLanguageInternal = Internal;
}

void TformPelo::SetCreditText(const QString& Text) {
    // A status line showing the old credit shows the new one at once.
    const bool showing = !FPickMode && statusBarMain->Panel(0).Text == FCreditText;
    FCreditText = Text;
    if (showing)
        kx_AppliHint(QString());
}

QString TformPelo::KindName(TPictureKind Kind) const {
    // Kind indexes KindKeys, so it must lie below PictureKindCount; the name is the text of that
    // key in section ImageName, e.g. the third kind reads key AnimatedGif.
    return FTexts.Text(QStringLiteral("ImageName"), QLatin1String(KindKeys[Kind]));
}

// Sets every worded text from FTexts: action captions from section Actions, the frame and zoom
// items, then the zoom, browse and save texts; hints are refreshed only after the window has been
// shown, as FormShow refreshes them itself once.
void TformPelo::ApplyTexts() {
    const auto text = [this](const char* Section, const char* Key) {
        return FTexts.Text(QLatin1String(Section), QLatin1String(Key));
    };
    const std::array<std::pair<TTagAction*, const char*>, 17> actions = {
        {{actionOpenFile, "OpenFile"},
         {actionOpenFilePreview, "OpenFilePreview"},
         {actionCloseFile, "CloseFile"},
         {actionCopyImage, "CopyImage"},
         {actionShowComments, "ShowComments"},
         {actionHideComments, "HideComments"},
         {actionBackColor, "BackColor"},
         {actionPickBackColor, "PickBackColor"},
         {actionAnimationSpeed, "AnimationSpeed"},
         {actionZoom, "Zoom"},
         {actionStart, "Start"},
         {actionPause, "Pause"},
         {actionStop, "Stop"},
         {actionFrameControl, "FrameControl"},
         {actionConfig, "Config"},
         {actionSaveWinSize, "SaveWinSize"},
         {actionAbout, "About"}}};
    for (const auto& [action, key] : actions)
        action->setText(text("Actions", key));
    const std::array<const char*, 4> frameKeys = {"firstFrame", "priorFrame", "nextFrame",
                                                  "lastFrame"};
    for (int i = 0; i < 4; ++i)
        FrameItems[i]->setText(text("FrameControl", frameKeys[i]));
    const std::array<const char*, 3> zoomKeys = {"zoom100", "zoomToWidth", "zoomToHeight"};
    for (int i = 0; i < 3; ++i)
        ZoomItems[i]->setText(text("Zoom", zoomKeys[i]));
    ApplyZoomTexts();
    ApplyBrowseTexts();
    ApplySaveTexts();
    if (FShown)
        RefreshHints();
}

// --- Caption and status line ---

void TformPelo::RefreshCaption() {
    if (FileName().isEmpty()) {
        setWindowTitle(ApplicationTitle());
        return;
    }
    // With a file open the caption is the path, shortened to fit, followed by " - " and the title.
    const QString suffix = QStringLiteral(" - ") + ApplicationTitle();
    // Measured with the font Qt keeps for the class name QMdiSubWindowTitleBar, as the real
    // caption is drawn outside the application.
    QFont captionFont = QApplication::font("QMdiSubWindowTitleBar");
    const QFontMetrics metrics(captionFont);
    const int button = style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    // Width left for the path: the frame width minus room for five title-bar buttons of at least
    // 16 pixels and the suffix, e.g. 521 - 5 * 20 - 60 = 361 with 20-pixel buttons and a 60-pixel
    // suffix; a negative result is taken as 0.
    const int available =
        frameGeometry().width() - 5 * std::max(button, 16) - metrics.horizontalAdvance(suffix);
    setWindowTitle(ElidePath(FileName(), metrics, std::max(available, 0)) + suffix);
}

void TformPelo::kx_AppliHint(const QString& Hint) {
    // Panel 0's text by priority: the pick-mode hint, then for a blank hint the picture's warning
    // or else the credit, then a given hint with its line breaks joined by " | ", written only
    // while button hints are off and the window is active. Tag is 1 only while a non-blank credit
    // is written, otherwise 0.
    statusBarMain->Tag = 0;
    if (FPickMode) {
        statusBarMain->SetPanelText(
            0, FTexts.Text(QStringLiteral("Specifications"), QStringLiteral("PickColorHint")));
    } else if (IsBlank(Hint) && !FPictureWarning.isEmpty()) {
        statusBarMain->SetPanelText(0, FPictureWarning);
    } else if (IsBlank(Hint)) {
        statusBarMain->SetPanelText(0, FCreditText);
        if (!IsBlank(FCreditText))
            statusBarMain->Tag = 1;
    } else if (!FShowHints && isActiveWindow()) {
        statusBarMain->SetPanelText(0, LineBreaksTo(Hint, QStringLiteral(" | ")));
    }
}

QString TformPelo::StatusPanelText(int Index) const {
    return statusBarMain->Panel(Index).Text;
}

void TformPelo::timerAdvTimer() {
    // Only the stored credit is cleared; panel 0 keeps showing it until the next call of
    // kx_AppliHint.
    timerAdv.stop();
    FCreditText.clear();
}

QMargins TformPelo::FrameMargins() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // Equal rectangles mean the window manager has not reported a frame yet. QRect's right and
    // bottom are inclusive, so the right and bottom differences measure the frame as the left and
    // top ones do. A measured value is kept in the file-wide LastFrameMargins for every later
    // window.
    if (frame != client) {
        LastFrameMargins =
            QMargins(client.left() - frame.left(), client.top() - frame.top(),
                     frame.right() - client.right(), frame.bottom() - client.bottom());
        return *LastFrameMargins;
    }
    // The window manager tells the frame only once the window is on screen: until then the
    // frame a window of this program had, or else a title bar and borders as the style draws
    // them.
    if (LastFrameMargins)
        return *LastFrameMargins;
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // e.g. a border of 4 and a title of 20 give margins of 4, 24, 4 and 4.
    return QMargins(border, border + title, border, border);
}

void TformPelo::KeepFrameInWorkArea() {
    const QRect work = GetWorkArea();
    if (work.isEmpty() || isMinimized() || isMaximized() || isFullScreen())
        return;
    const QMargins margins = FrameMargins();
    QRect frame = geometry().marginsAdded(margins);
    // Records whether the margins used were guessed, so that moveEvent can fit the window again
    // once a real frame is known.
    FFrameMarginsGuessed = frameGeometry() == geometry();
    if (work.contains(frame))
        return;
    // The frame first shrinks to the work area, then the right and bottom edges are moved in and
    // then the left and top, so when it had to shrink the top left wins; e.g. work 0 to 1919 and a
    // frame from 1800, 400 wide, ends at 1919 and starts at 1520.
    frame.setSize(frame.size().boundedTo(work.size()));
    frame.moveRight(std::min(frame.right(), work.right()));
    frame.moveBottom(std::min(frame.bottom(), work.bottom()));
    frame.moveLeft(std::max(frame.left(), work.left()));
    frame.moveTop(std::max(frame.top(), work.top()));
    // Raised around setGeometry so that the move and resize events it causes are not taken for the
    // user's; being a counter, nested changes keep it above zero until the outermost ends.
    ++FProgrammaticGeometry;
    setGeometry(frame.marginsRemoved(margins));
    --FProgrammaticGeometry;
}

void TformPelo::timerAutoCenterTimer() {
    timerAutoCenter.stop();
    const QRect work = GetWorkArea();
    if (work.isEmpty())
        return;
    const QMargins margins = FrameMargins();
    QRect frame = geometry().marginsAdded(margins);
    // On each axis the frame is centred where it fits and stretched to the work area's edges where
    // it is larger, e.g. a frame 600 high in a work area 1040 high at the top gets its top at 220.
    if (work.height() < frame.height()) {
        frame.setTop(work.top());
        frame.setBottom(work.bottom());
    } else {
        frame.moveTop(work.top() + (work.height() - frame.height()) / 2);
    }
    if (work.width() < frame.width()) {
        frame.setLeft(work.left());
        frame.setRight(work.right());
    } else {
        frame.moveLeft(work.left() + (work.width() - frame.width()) / 2);
    }
    ++FProgrammaticGeometry;
    setGeometry(frame.marginsRemoved(margins));
    --FProgrammaticGeometry;
}

// --- The user moving or sizing the window ---

void TformPelo::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    FormResize();
    // A fit or another change of size by the program refreshes the caption at once.
    if (FShown)
        RefreshCaption();
    // Every resize and move goes here; the method itself sorts out those caused by the program.
    UserMoveOrSize();
}

void TformPelo::moveEvent(QMoveEvent* Event) {
    QMainWindow::moveEvent(Event);
    // The frame the window manager put around the window may be larger than the one guessed
    // when the window was fitted before it was on screen.
    if (FFrameMarginsGuessed && frameGeometry() != geometry()) {
        // Cleared first, so this fitting happens only on the first move that shows a real frame.
        FFrameMarginsGuessed = false;
        KeepFrameInWorkArea();
    }
    UserMoveOrSize();
}

void TformPelo::UserMoveOrSize() {
    // A move or resize counts as the user's only after the window was shown, outside the program's
    // own geometry changes and FSizing, while visible and not in full screen.
    if (!FShown || FProgrammaticGeometry > 0 || FSizing || !isVisible() || FullScreen())
        return;
    // The first such event starts the move; each one restarts the quiet timer, whose timeout ends
    // it.
    if (!FUserMoving)
        WMEnterSizeMove();
    timerMoveQuiet.start();
}

void TformPelo::WMEnterSizeMove() {
    FUserMoving = true;
    // The frame size at the start lets WMExitSizeMove tell a move from a resize; an animation
    // pauses during the move and its playing state is kept.
    FMoveStartWidth = frameGeometry().width();
    FMoveStartHeight = frameGeometry().height();
    if (Animated()) {
        FWasPlaying = Playing();
        SetPlaying(false);
    }
}

void TformPelo::WMExitSizeMove() {
    if (!FUserMoving)
        return;
    FUserMoving = false;
    LayoutPicture();
    if (Animated())
        SetPlaying(FWasPlaying);
    RefreshCaption();
    // Auto-centring follows only a change of size, so a plain move leaves the window where the
    // user put it; restarting the timer delays the centring by AutoCenterMs.
    if (PrefAutoCenter() && (frameGeometry().width() != FMoveStartWidth ||
                             frameGeometry().height() != FMoveStartHeight)) {
        timerAutoCenter.stop();
        timerAutoCenter.start();
    }
}

void TformPelo::FormResize() {
    // While FSizing is set no layout is done here.
    if (!FSizing)
        LayoutPicture();
}

// --- Keyboard, hints and pick mode ---

bool TformPelo::eventFilter(QObject* Watched, QEvent* Event) {
    // Sees the events of the whole application, as FormCreate installs it on qApp, as well as the
    // viewport's and the tool buttons'. Checks in order: viewport resizes, the picture's wheel and
    // mouse events outside pick mode, the picture's tool tips and hints, the tool buttons' hints
    // and the Shift-click on back colour, then for widgets of this window the keys, browse buttons
    // and the pick release.
    if (Watched == scrollBoxImage->viewport() && Event->type() == QEvent::Resize) {
        if (!FSizing)
            LayoutPicture();
        // Not consumed, so the viewport still handles its own resize.
        return false;
    }
    if ((Watched == imagePreview || Watched == scrollContent) && !FPickMode) {
        if (Event->type() == QEvent::Wheel && PictureWheel(static_cast<QWheelEvent*>(Event)))
            return true;
        if ((Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseMove ||
             Event->type() == QEvent::MouseButtonRelease) &&
            PictureMouse(static_cast<QMouseEvent*>(Event)))
            return true;
    }
    if (Watched == imagePreview) {
        switch (Event->type()) {
        case QEvent::ToolTip:
            // Without button hints the picture's information goes to the status line, as
            // every other hint does.
            if (!FShowHints)
                return true;
            break;
        case QEvent::Enter:
            kx_AppliHint(imagePreview->toolTip());
            break;
        case QEvent::Leave:
            kx_AppliHint(QString());
            break;
        default:
            break;
        }
    }
    // A tool button's own tool tip is always consumed; with hints on, the button's hint is shown
    // in its place.
    if (auto* button = qobject_cast<QToolButton*>(Watched);
        button != nullptr && button->parent() == toolBarMain) {
        switch (Event->type()) {
        case QEvent::ToolTip:
            if (FShowHints)
                QToolTip::showText(static_cast<QHelpEvent*>(Event)->globalPos(),
                                   ToolButtonHint(button), button);
            return true;
        case QEvent::Enter:
            kx_AppliHint(ToolButtonHint(button));
            break;
        case QEvent::Leave:
            kx_AppliHint(QString());
            break;
        case QEvent::MouseButtonPress:
            if (button == toolButtonBackColor && !FPickMode &&
                static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
                (static_cast<QMouseEvent*>(Event)->modifiers() & Qt::ShiftModifier)) {
                SetPickMode(true);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Only what happens in this window: key preview and pick mode.
    auto* widget = qobject_cast<QWidget*>(Watched);
    // Events of other top-level windows, such as the preferences window, pass untouched.
    if (widget == nullptr || widget->window() != this)
        return false;
    if (Event->type() == QEvent::KeyPress)
        return FormKeyDown(static_cast<QKeyEvent*>(Event)) ||
               BrowseKeyDown(static_cast<QKeyEvent*>(Event));
    if (Event->type() == QEvent::MouseButtonPress &&
        BrowseMouseButton(static_cast<QMouseEvent*>(Event)))
        return true;
    if (FPickMode && Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
        return PickMouseRelease(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
    return false;
}

bool TformPelo::FormKeyDown(QKeyEvent* Event) {
    // In pick mode only Escape is taken, and it ends pick mode; every other key passes on.
    if (FPickMode) {
        if (Event->key() == Qt::Key_Escape) {
            SetPickMode(false);
            return true;
        }
        return false;
    }
    if (ZoomKeyDown(Event))
        return true;
    // The steps are taken also while an animation's first frame is shown early (they wait).
    if (memoComments->hasFocus() || (!Animated() && !FDocument->ShowsFirstFrameEarly()))
        return false;
    const QKeySequence pressed(Event->keyCombination());
    for (QAction* item : FrameItems) {
        if (item->shortcut() != pressed)
            continue;
        // The actions are refreshed first so that the item's enabled state is current; a matching
        // key is consumed even when its item is disabled.
        UpdateActions();
        if (item->isEnabled())
            item->trigger();
        return true;
    }
    return false;
}

QString TformPelo::ToolButtonHint(QToolButton* Button) const {
    // A button's own Hint property wins over its default action's tool tip; with neither the hint
    // is empty.
    const QVariant own = Button->property("Hint");
    if (own.isValid())
        return own.toString();
    return Button->defaultAction() != nullptr ? Button->defaultAction()->toolTip() : QString();
}

// --- Preferences ---

bool TformPelo::PrefLoop() const {
    // Each Pref method reads one preference's checked state through PreferenceChecked from
    // FConfig, which SetConfig must have set.
    return PreferenceChecked(FConfig, TPreference::Loop);
}
bool TformPelo::PrefAutoPlay() const {
    return PreferenceChecked(FConfig, TPreference::AutoPlay);
}
bool TformPelo::PrefAutoCenter() const {
    return PreferenceChecked(FConfig, TPreference::AutoCenter);
}
bool TformPelo::PrefSizeToImage() const {
    return PreferenceChecked(FConfig, TPreference::SizeToImage);
}
bool TformPelo::PrefSaveOnExit() const {
    return PreferenceChecked(FConfig, TPreference::SaveOnExit);
}

void TformPelo::SetToolBarPosition(TToolBarPosition Position) {
    // Any position other than left or top becomes right.
    FToolBarPosition = Position == tbpLeft || Position == tbpTop ? Position : tbpRight;
    const Qt::ToolBarArea area = FToolBarPosition == tbpLeft  ? Qt::LeftToolBarArea
                                 : FToolBarPosition == tbpTop ? Qt::TopToolBarArea
                                                              : Qt::RightToolBarArea;
    // Adding the bar again places it in the new area; the top bevel is hidden while the bar is on
    // top.
    addToolBar(area, toolBarMain);
    bevelMainTop->setVisible(FToolBarPosition != tbpTop);
}

void TformPelo::SetBrowserTiming(bool On) {
    FDocument->SetBrowserTiming(On);
    // The inspector's delays and total play time follow the timing.
    if (FInspector != nullptr)
        FInspector->RefreshTiming();
}

void TformPelo::SetToolBarBorders(bool Left, bool Top, bool Right, bool Bottom) {
    // A two-pixel margin on each side asked for, none on the others.
    toolBarMain->setContentsMargins(Left ? 2 : 0, Top ? 2 : 0, Right ? 2 : 0, Bottom ? 2 : 0);
}

void TformPelo::SetStatusBarVisible(bool Visible) {
    statusBarMain->setVisible(Visible);
    // The bottom bevel is shown and hidden with the status line.
    bevelMainBottom->setVisible(Visible);
}

void TformPelo::SetShowHints(bool Show) {
    // With hints on, tool buttons show tool tips and their hints reach the status line only on
    // entering; with them off, hints go to panel 0 and the picture's tool tip is suppressed.
    FShowHints = Show;
}

void TformPelo::SetMinClientSize(int Width, int Height) {
    // Only stored here; FormCreate starts both at -1.
    FMinClientWidth = Width;
    FMinClientHeight = Height;
}
