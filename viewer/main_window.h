// TformPelo: the main window. It shows the picture of its document (GIF, JPEG, bitmap, icon or
// metafile), follows the document's playback, describes the picture and holds every command of
// the program as an action.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMargins>
#include <QSet>
#include <QTimer>

#include "gif/draw_flags.h"
#include "platform/color.h"
#include "settings/main_window_link.h"
#include "settings/text_store.h"
#include "viewer/picture_document.h"
#include "viewer/picture_info.h"
#include "viewer/picture_saves.h"

class QCheckBox;
class QDockWidget;
class QFrame;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;
class QWheelEvent;
class QMouseEvent;
class TGIFImage;
class TKx_PanelDropFile;
class TPictureControl;
class TStatusPanels;
class TTagAction;
class TformConfig;
class TFrameInspector;
class TKx_App;
class TFolderList;
class TNeighbourPrefetch;
class TPictureLoad;
struct TWMDropFiles;
class TObject;

class TformPelo : public QMainWindow, public TMainWindowLink {
    Q_OBJECT
public:
    // Texts: the store whose texts the window shows, again whenever they change. Arguments: the
    // program's command-line arguments without the program itself.
    explicit TformPelo(TTextStore& Texts, QStringList Arguments = {}, QWidget* Parent = nullptr);
    ~TformPelo() override;

    // The preferences window the check boxes and settings are read from; without one the
    // preferences keep their design values.
    void SetConfig(TformConfig* Config, TKx_App* App);

    // --- Part of every picture's road ---
    void OpenPicture(const QString& Name);
    void SetPlaying(bool Run);
    int ShownFrameIndex();
    void GoToFrame(int Index);
    void SetPickMode(bool On);
    void LayoutPicture();
    void FitWindowToPicture();
    void RefreshCaption();

    // --- TMainWindowLink ---
    void SetBackColor(TColor Color) override;
    TColor BackColor() const override { return FBackColor; }
    void SetCommentsVisible(bool Visible) override;
    bool CommentsVisible() const override { return FCommentsVisible; }
    void SetSpeedIndex(int Index) override;
    int SpeedIndex() const override { return FSpeedIndex; }
    void SetZoomMode(TZoomMode Mode) override;
    TZoomMode ZoomMode() const override { return FZoomMode; }
    void RefreshHints() override;
    void SetToolBarPosition(TToolBarPosition Position) override;
    void SetBrowserTiming(bool On) override;
    void SetToolBarBorders(bool Left, bool Top, bool Right, bool Bottom) override;
    void SetStatusBarVisible(bool Visible) override;
    void SetShowHints(bool Show) override;
    void SetMinClientSize(int Width, int Height) override;
    int MinClientWidth() const override { return FMinClientWidth; }
    int MinClientHeight() const override { return FMinClientHeight; }
    int LanguageID() const override { return FLanguageID; }
    QString LanguageName() const override { return FLanguageName; }
    bool LanguageInternal() const override { return FLanguageInternal; }
    void SetLanguage(int Id, const QString& Name, bool Internal) override;
    void ApplyInternalTexts() override;
    QString CreditText() const override { return FCreditText; }
    void SetCreditText(const QString& Text) override;
    // The maker's credit line the built-in English texts show.
    QString InternalCreditText() const;
    QString ApplicationTitle() const override;
    // The frame inspector (main_window_inspector.cpp).
    void SetInspectorVisible(bool Visible) override;
    bool InspectorVisible() const override { return FInspectorVisible; }
    void SetInspectorWidth(int Width) override;
    int InspectorWidth() const override;

    // --- What tests and the program look at ---
    // What is shown.
    TPictureDocument& Document() const { return *FDocument; }
    TPictureKind Kind() const { return FDocument->Kind(); }
    const QString& FileName() const { return FDocument->FileName(); }
    bool Playing() const { return FDocument->Playing(); }
    int PictureWidth() const { return FDocument->PictureWidth(); }
    int PictureHeight() const { return FDocument->PictureHeight(); }
    TGIFImage* Gif() const { return FDocument->Gif(); }
    // An animation, GIF or WebP, is shown: the playback controls apply.
    bool Animated() const { return FDocument->Animated(); }
    QString KindName(TPictureKind Kind) const;
    QString InformationTextShown() const;
    QString CommentsText() const;
    QString StatusPanelText(int Index) const;
    QString OpenFilter() const { return FOpenFilter; }
    TPictureControl* PicturePreview() const { return imagePreview; }
    QToolButton* ToolButtonStartStop() const { return toolButtonStartStop; }
    QToolButton* ToolButtonComments() const { return toolButtonComments; }
    QString ToolButtonHint(QToolButton* Button) const;

    // The actions, named as the window's commands.
    TTagAction* actionOpenFile = nullptr;
    TTagAction* actionOpenFilePreview = nullptr;
    TTagAction* actionCloseFile = nullptr;
    TTagAction* actionCopyImage = nullptr;
    TTagAction* actionShowComments = nullptr;
    TTagAction* actionHideComments = nullptr;
    TTagAction* actionBackColor = nullptr;
    TTagAction* actionPickBackColor = nullptr;
    TTagAction* actionAnimationSpeed = nullptr;
    TTagAction* actionZoom = nullptr;
    TTagAction* actionStart = nullptr;
    TTagAction* actionPause = nullptr;
    TTagAction* actionStop = nullptr;
    TTagAction* actionFrameControl = nullptr;
    TTagAction* actionConfig = nullptr;
    TTagAction* actionSaveWinSize = nullptr;
    TTagAction* actionAbout = nullptr;
    // The frame menu's items (Tags 1 to 4), zoom items (0 to 2) and speed items (0 to 4).
    std::array<QAction*, 4> FrameItems{};
    std::array<QAction*, 3> ZoomItems{};
    std::array<QAction*, 5> SpeedItems{};

    // Commands, as the actions and menus run them; Sender is the action or item.
    void actionOpenFilePreviewExecute(QObject* Sender);
    void actionCloseFileExecute();
    void actionCopyImageExecute();
    void actionShowCommentsExecute();
    void actionHideCommentsExecute();
    void actionBackColorExecute();
    void actionStartExecute();
    void actionPauseStopExecute(QObject* Sender);
    void actionConfigExecute(QObject* Sender);
    void actionAboutExecute();
    void popupMenuControlPopup();
    void menuControl(QObject* Sender);
    void menuChangeSpeed(QObject* Sender);
    void mniZoomClick(QObject* Sender);
    void imagePreviewDblClick();
    void statusBarMainDblClick();
    void kx_PanelDropFileDropFiles(TWMDropFiles& Msg);
    void timerAdvTimer();
    void timerAutoCenterTimer();
    // The status line's hint handler: Hint is the hint under the mouse (blank for none).
    void kx_AppliHint(const QString& Hint);

    // --- Zoom by steps, best fit, panning, full screen and the picture's menu ---
    // The zoom shown: device pixels per picture pixel (1 is actual size, also on a scaled
    // screen). Follows the zoom mode unless a step or the best fit was chosen since.
    double ShownZoom() const;
    // A step or best fit rules instead of the zoom mode.
    bool FreeZoom() const { return FStepZoom > 0 || FBestFit; }
    bool BestFit() const { return FBestFit; }
    // Shows the picture at Zoom; the picture point under Anchor (in the scroll box's viewport)
    // stays under it, else the one at the viewport's centre.
    void SetStepZoom(double Zoom, std::optional<QPoint> Anchor = std::nullopt);
    void ZoomIn(std::optional<QPoint> Anchor = std::nullopt);
    void ZoomOut(std::optional<QPoint> Anchor = std::nullopt);
    // The whole picture in the window, never enlarged past actual size.
    void SetBestFit();
    bool FullScreen() const { return FFullScreenRestore.has_value(); }
    void SetFullScreen(bool On);
    // Fills the menu the right mouse button opens on the picture.
    void FillPictureMenu(QMenu& Menu);
    QScrollArea* PictureScrollBox() const { return scrollBoxImage; }
    QAction* actionZoomIn = nullptr;
    QAction* actionZoomOut = nullptr;
    QAction* actionBestFit = nullptr;
    QAction* actionFullScreen = nullptr;

    // The frame inspector panel and the command that shows and hides it (Ctrl+I).
    TFrameInspector* Inspector() const { return FInspector; }
    QAction* actionInspector = nullptr;
    void actionInspectorExecute();

    // Opening dialogs: tests replace them. Return the chosen file, or empty when cancelled.
    std::function<QString(bool Preview)> ChooseFileHook;
    // Asks the user for a colour; returns nothing when cancelled.
    std::function<std::optional<QColor>(QColor Initial)> ChooseColorHook;

    // --- Browsing the picture's folder (main_window_browse.cpp) ---
    TTagAction* actionNextPicture = nullptr;
    TTagAction* actionPreviousPicture = nullptr;
    TTagAction* actionFirstPicture = nullptr;
    TTagAction* actionLastPicture = nullptr;
    // At either end of the folder they stay where they are, with a beep.
    void actionNextPictureExecute();
    void actionPreviousPictureExecute();
    void actionFirstPictureExecute();
    void actionLastPictureExecute();
    // The picture's folder, and its neighbours read ahead.
    TFolderList& FolderList() const;
    TNeighbourPrefetch& Neighbours() const;
    // The place in the folder as the status line shows it ("3 of 17"); empty outside the list.
    QString BrowsePositionText() const;

    // --- Saving what is shown, and the speed keys ---
    TTagAction* actionSaveFrame = nullptr;    // Ctrl+S: the frame on screen, PNG or GIF
    TTagAction* actionExportFrames = nullptr; // Ctrl+Shift+S: every composed frame as PNGs
    TTagAction* actionSaveGif = nullptr;      // Ctrl+Alt+S: the animation again, optimised
    TTagAction* actionSpeedUp = nullptr;      // ]: the next faster of the five speeds
    TTagAction* actionSlowDown = nullptr;     // [: the next slower one
    void actionSaveFrameExecute();
    void actionExportFramesExecute();
    void actionSaveGifExecute();
    // The picture on screen at the picture's own size, as Copy hands it over.
    QImage ShownPicture() const;
    // The save dialogs; tests replace them. Return the chosen path, or empty when cancelled.
    std::function<QString(const QString& Title, const QString& Suggested, const QString& Filter)>
        ChooseSaveFileHook;
    std::function<QString(const QString& Title, const QString& Suggested)> ChooseFolderHook;
    // What "Save GIF as" asks before it writes: the edits, with the sizes before and after shown.
    struct TGifSaveQuestion {
        int SpeedPercent = 100; // the playback speed that can be written into the delays
        qint64 SizeBefore = 0;
        std::function<qint64(const TGifSaveEdits&)> SizeAfter;
    };
    // Returns the edits chosen, nothing when cancelled.
    std::function<std::optional<TGifSaveEdits>(const TGifSaveQuestion&)> ChooseGifSaveHook;

protected:
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Creation.
    void CreateControls();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void ShadeHotImages();
    void ApplyTexts();
    void ShowFrameCounter(int Frame);

    // Loading.
    void ClosePicture();
    void LoadPicture(const QString& FullPath);
    void ShowOpenedPicture();
    // Actions, layout, playback and caption for the picture shown now (or none).
    void ShowPicture();
    void imagePreviewProgress(int Stage, int PercentDone);
    void PictureWarning(TObject* Sender, int Level, const std::string& Message);
    void ShowLoadWarnings(const TGIFImage& Gif);
    QString SeverityCaption(int Level) const;
    void ShowPainterFrame(TObject* Sender);
    void FrameDone(TObject* Sender);
    // An animated WebP's player showed frame Index (main_window_webp.cpp).
    void WebPFrameShown(int Index);
    void statusBarMainDrawPanel(int Index, const QRect& Rect);

    // Playback and the actions.
    void PlaybackStateChanged(TPlaybackState Old, TPlaybackState New);
    // The start/pause button and the keys of playing and pausing.
    void ShowPlaybackControls();
    void ShowSteppedPicture();
    // Sets every action's enabled and checked state from the document and the view.
    void UpdateActions();
    // A command's action shows checked while its dialog is open.
    void SetDialogOpen(QAction* Command, bool Open);

    // User move and size.
    void UserMoveOrSize();
    void WMEnterSizeMove();
    void WMExitSizeMove();
    void FormResize();
    // The title bar and borders around the window: as drawn, or estimated while not on screen.
    QMargins FrameMargins() const;
    // Moves the window so that its frame lies in the work area, smaller where it does not fit.
    void KeepFrameInWorkArea();

    bool FormKeyDown(QKeyEvent* Event);
    // The keys that browse and scroll are the picture's: not while the comments panel or the
    // inspector's table, which move with those keys themselves, has the focus.
    bool PictureHasKeys() const;

    // Zoom, pan and full screen (main_window_zoom.cpp).
    void CreateZoomActions();
    void ApplyZoomTexts();
    void LayoutFreeZoom(int PictureWidth, int PictureHeight);
    QString ZoomCaption() const;
    bool ZoomKeyDown(QKeyEvent* Event);
    bool PictureWheel(QWheelEvent* Event);
    bool PictureMouse(QMouseEvent* Event);
    void ShowPictureMenu(const QPoint& GlobalPos);
    void ScrollPictureBy(int Dx, int Dy);
    // Saving what is shown, and the speed keys (main_window_saves.cpp).
    void CreateSaveActions();
    void ApplySaveTexts();
    void UpdateSaveActions();
    void StepSpeed(int Step);
    QString SaveText(const char* Key) const;
    // False when Path is the picture shown and the user does not confirm replacing it.
    bool MayReplace(const QString& Path);
    void ShowSaveError(const TFileWriteError& Error);
    std::optional<TGifSaveEdits> AskGifSave(const TGifSaveQuestion& Question);
    bool PickMouseRelease(const QPoint& GlobalPos);

    // Preferences (the check boxes of the preferences window, or their design values).
    bool PrefLoop() const;
    bool PrefAutoPlay() const;
    bool PrefAutoCenter() const;
    bool PrefSizeToImage() const;
    bool PrefSaveOnExit() const;

    // Browsing the folder.
    void CreateBrowseActions();
    void ApplyBrowseTexts();
    QString BrowseOrigin() const;
    // Opens Target, or the first picture still on disk from it onwards (or backwards); a beep
    // when there is none.
    void BrowseTo(QString Target, bool Onwards);
    void FollowInFolder(const QString& FullPath);
    std::unique_ptr<TPictureLoad> TakeReadAhead(const QString& FullPath);
    void BrowseOpened();
    void ReadNeighboursAhead();
    void ShowBrowsePosition();
    bool BrowseKeyDown(QKeyEvent* Event);
    bool BrowseMouseButton(QMouseEvent* Event);
    std::unique_ptr<TFolderList> FFolderList;
    std::unique_ptr<TNeighbourPrefetch> FNeighbours;
    // The picture a move through the folder asked for last.
    QString FBrowseTarget;

    // The first frame of an animation shown while the rest is decoded (main_window_load.cpp):
    // play and the frame steps asked for meanwhile run once the whole picture is there.
    void ShowFirstFrameEarly();
    void OpenStartUpPicture(const QString& Argument);
    void ShowFramesDecoded(int Frames);
    void UpdateActionsWhileDecoding();
    void PendFrameStep(int Tag);
    void RunPendingFrameCommands();
    struct TPendingFrame {
        // Counted from the last frame (its index is not known yet) rather than the first.
        bool FromLast = false;
        int Offset = 0;
    };
    std::optional<TPendingFrame> FPendingFrame;
    bool FPendingPlay = false;
    // The frames the counter showed last while decoding.
    int FEarlyFramesShown = 0;

    // Window state.
    QStringList FArguments;
    // How the window draws a GIF; the library-wide defaults are left alone.
    const TGIFDrawFlags FDrawFlags;
    std::unique_ptr<TPictureDocument> FDocument;
    // Right after an animation opens every playback command is offered; the first change of
    // the playback state, or a command that found nothing to do, settles them.
    bool FOfferEveryPlaybackAction = false;
    // OpenPicture is at work. A picture asked for meanwhile, or the window's closing, follows
    // once it has ended.
    bool FOpening = false;
    std::optional<QString> FPendingOpen;
    bool FCloseAfterOpen = false;
    bool FWasPlaying = false;
    bool FCommentsVisible = false;
    QSet<QAction*> FCommandsInDialog;
    TZoomMode FZoomMode = zmActualSize;
    int FSpeedIndex = 2;
    TColor FBackColor = clWhite;
    bool FPickMode = false;
    bool FShown = false;
    bool FActivated = false;
    bool FDestroying = false;
    bool FSizing = false;
    bool FClosing = false;
    QString FCreditText;
    QString FWebAddress;
    int FMoveStartWidth = 0;
    int FMoveStartHeight = 0;
    bool FUserMoving = false;
    int FProgrammaticGeometry = 0;
    bool FFrameMarginsGuessed = false;
    QKeySequence FPlayShortCut;
    QKeySequence FCommentsShortCut;
    int FMinClientWidth = -1;
    int FMinClientHeight = -1;
    int FLanguageID = 9;
    QString FLanguageName;
    bool FLanguageInternal = true;
    bool FShowHints = true;
    TToolBarPosition FToolBarPosition = tbpRight;
    QString FOpenFilter;
    // What the reader warned about while loading the shown picture; the status line's left
    // panel shows it whenever no hint is shown.
    QString FPictureWarning;
    // The texts a language file may replace.
    TTextStore& FTexts;

    // Zoom by steps: the zoom chosen, or 0 while the zoom mode or the best fit rules.
    double FStepZoom = 0;
    bool FBestFit = false;
    // Dragging the picture: the pointer's last global position.
    std::optional<QPoint> FPanFrom;
    // Ctrl+wheel: the part of a notch not yet turned into a zoom step.
    int FWheelZoomPending = 0;
    // What full screen hides and changes, to put back when it ends.
    struct TFullScreenRestore {
        bool ToolBar;
        bool StatusBar;
        bool Comments;
        bool Maximized;
        QRect Geometry;
        double StepZoom;
        bool BestFit;
        QMargins ImageMargins;
    };
    std::optional<TFullScreenRestore> FFullScreenRestore;

    // Controls.
    TKx_PanelDropFile* kx_PanelDropFile = nullptr;
    QFrame* bevelMainTop = nullptr;
    QFrame* bevelMainBottom = nullptr;
    QSplitter* splitterHor = nullptr;
    QWidget* panelImage = nullptr;
    QScrollArea* scrollBoxImage = nullptr;
    QWidget* scrollContent = nullptr;
    TPictureControl* imagePreview = nullptr;
    QFrame* panelMemo = nullptr;
    QPlainTextEdit* memoComments = nullptr;
    QToolBar* toolBarMain = nullptr;
    TStatusPanels* statusBarMain = nullptr;
    QProgressBar* FProgressBar = nullptr;
    QToolButton* toolButtonOpenFile = nullptr;
    QToolButton* toolButtonCloseFile = nullptr;
    QToolButton* toolButtonCopyImage = nullptr;
    QToolButton* toolButtonComments = nullptr;
    QToolButton* toolButtonBackColor = nullptr;
    QToolButton* toolButtonStartStop = nullptr;
    QToolButton* toolButtonControl = nullptr;
    QToolButton* toolButtonZoom = nullptr;
    QToolButton* toolButtonSpeed = nullptr;
    QToolButton* toolButtonConfig = nullptr;
    QToolButton* toolButtonAbout = nullptr;
    QMenu* popupMenuControl = nullptr;
    QMenu* popupMenuZoom = nullptr;
    QMenu* popupMenuSpeed = nullptr;
    QTimer timerAdv;
    QTimer timerAutoCenter;
    QTimer timerMoveQuiet;
    QColor FLastChosenColor;
    std::array<QIcon, 5> FSpeedIcons;
    std::array<QIcon, 3> FZoomIcons;

    TformConfig* FConfig = nullptr;
    TKx_App* FApp = nullptr;

    // The frame inspector, docked beside the picture.
    void CreateInspector();
    void ApplyInspectorTexts();
    void InspectorFrameChosen(int Index);
    void ApplyInspectorWidth();
    void InspectorResized();
    // The width the panel takes from the window's width: 0 while it is hidden.
    int InspectorShownWidth() const;
    QDockWidget* dockInspector = nullptr;
    TFrameInspector* FInspector = nullptr;
    bool FInspectorVisible = false;
    int FInspectorWidth = DefaultInspectorWidth;
    bool FInspectorWidthTaken = false;
    // How much showing the panel widened the window; hiding it narrows the window by as much.
    int FInspectorGrowth = 0;
};
