// Browsing the picture's folder: the next, previous, first and last picture, by key, by the
// mouse's back and forward buttons and by the actions a menu can hold; the place in the folder in
// the status line; the neighbours read ahead.
//
// Going to a picture is OpenPicture on it, with everything that brings (the failure boxes, auto
// play, the comments, the information text). The folder's list remembers the picture asked for
// also when it failed to open, so the next move goes on past a broken file. A file that vanished
// since the folder was read is skipped without a box.
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include "platform/picture.h"
#include "support/system_utilities.h"
#include "viewer/folder_list.h"
#include "viewer/main_window.h"
#include "viewer/neighbour_prefetch.h"
#include "viewer/picture_control.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// The status line's panel that shows the place in the folder.
constexpr int PositionPanel = 2;
constexpr int PositionPanelMinWidth = 20;

// The user's language; in the C locale, which collates by code, English, so that the folder is
// still in a file manager's natural order.
QLocale FolderLocale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : locale;
}

QStringList RegisteredExtensions() {
    QStringList extensions;
    for (const std::string& extension : TPicture::FileExtensions())
        extensions << QString::fromStdString(extension);
    return extensions;
}

} // namespace

void TformPelo::CreateBrowseActions() {
    FFolderList = std::make_unique<TFolderList>(RegisteredExtensions(), FolderLocale());
    FNeighbours = std::make_unique<TNeighbourPrefetch>();
    connect(FFolderList.get(), &TFolderList::Changed, this, [this] {
        ShowBrowsePosition();
        ReadNeighboursAhead();
    });

    const auto make = [this](const char* Name, const QList<QKeySequence>& Keys) {
        auto* action = new TTagAction(QString(), this);
        action->setObjectName(QLatin1String(Name));
        // Shown in menus; the keys themselves are handled by BrowseKeyDown, only while the
        // picture has the focus (in the comments panel they move the cursor).
        action->setShortcuts(Keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(false);
        return action;
    };
    actionNextPicture =
        make("actionNextPicture", {QKeySequence(Qt::Key_Right), QKeySequence(Qt::Key_PageDown),
                                   QKeySequence(Qt::Key_Space)});
    actionPreviousPicture =
        make("actionPreviousPicture", {QKeySequence(Qt::Key_Left), QKeySequence(Qt::Key_PageUp),
                                       QKeySequence(Qt::Key_Backspace)});
    actionFirstPicture = make("actionFirstPicture", {QKeySequence(QStringLiteral("Ctrl+Home"))});
    actionLastPicture = make("actionLastPicture", {QKeySequence(QStringLiteral("Ctrl+End"))});
    connect(actionNextPicture, &QAction::triggered, this, &TformPelo::actionNextPictureExecute);
    connect(actionPreviousPicture, &QAction::triggered, this,
            &TformPelo::actionPreviousPictureExecute);
    connect(actionFirstPicture, &QAction::triggered, this, &TformPelo::actionFirstPictureExecute);
    connect(actionLastPicture, &QAction::triggered, this, &TformPelo::actionLastPictureExecute);
}

void TformPelo::ApplyBrowseTexts() {
    const std::array<std::pair<TTagAction*, const char*>, 4> actions = {
        {{actionNextPicture, "NextPicture"},
         {actionPreviousPicture, "PreviousPicture"},
         {actionFirstPicture, "FirstPicture"},
         {actionLastPicture, "LastPicture"}}};
    for (const auto& [action, key] : actions)
        action->setText(FTexts.Text(QStringLiteral("Browse"), QLatin1String(key)));
    ShowBrowsePosition();
}

// --- The moves ---

QString TformPelo::BrowseOrigin() const {
    // Keys pressed while a picture loads go on from the one asked for last.
    return FPendingOpen ? QFileInfo(*FPendingOpen).absoluteFilePath() : FFolderList->Current();
}

void TformPelo::actionNextPictureExecute() {
    BrowseTo(FFolderList->After(BrowseOrigin()), true);
}

void TformPelo::actionPreviousPictureExecute() {
    BrowseTo(FFolderList->Before(BrowseOrigin()), false);
}

void TformPelo::actionFirstPictureExecute() {
    BrowseTo(FFolderList->First(), true);
}

void TformPelo::actionLastPictureExecute() {
    BrowseTo(FFolderList->Last(), false);
}

void TformPelo::BrowseTo(QString Target, bool Onwards) {
    // A file gone since the folder was read leaves the list; the move goes on past it.
    while (!Target.isEmpty() && !QFileInfo::exists(Target)) {
        FFolderList->Remove(Target);
        Target = Onwards ? FFolderList->After(Target) : FFolderList->Before(Target);
    }
    if (Target.isEmpty() || Target == BrowseOrigin()) {
        MessageBeep();
        return;
    }
    FBrowseTarget = Target;
    OpenPicture(Target);
}

// --- Where OpenPicture meets the folder ---

void TformPelo::FollowInFolder(const QString& FullPath) {
    FFolderList->SetCurrent(FullPath);
    ShowBrowsePosition();
}

std::unique_ptr<TPictureLoad> TformPelo::TakeReadAhead(const QString& FullPath) {
    // Only a move through the folder takes what was read ahead: a picture opened, dropped or
    // named otherwise is read from its file as it is now.
    if (FullPath != std::exchange(FBrowseTarget, QString()))
        return nullptr;
    return FNeighbours->Take(FullPath);
}

void TformPelo::BrowseOpened() {
    ShowBrowsePosition();
    // The neighbours wait until the picture is on screen rather than compete with it.
    if (Kind() > pkUnknown)
        connect(imagePreview, &TPictureControl::PicturePainted, this,
                &TformPelo::ReadNeighboursAhead,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        ReadNeighboursAhead();
}

void TformPelo::ReadNeighboursAhead() {
    if (FDestroying || FFolderList->Current().isEmpty()) {
        FNeighbours->Keep({});
        return;
    }
    const QString current = FFolderList->Current();
    FNeighbours->Keep({FFolderList->After(current), FFolderList->Before(current)});
}

void TformPelo::ShowBrowsePosition() {
    const int position = FFolderList->Position();
    const int count = FFolderList->Count();
    const bool browsable = !FFolderList->Current().isEmpty() && count > 0;
    for (QAction* action :
         {actionNextPicture, actionPreviousPicture, actionFirstPicture, actionLastPicture})
        action->setEnabled(browsable);
    const QString text = position > 0
                             ? FTexts.Text(QStringLiteral("Browse"), QStringLiteral("Position"))
                                   .arg(position)
                                   .arg(count)
                             : QString();
    if (text == statusBarMain->Panel(PositionPanel).Text)
        return;
    statusBarMain->SetPanelText(PositionPanel, text);
    const int width = text.isEmpty() ? PositionPanelMinWidth
                                     : statusBarMain->fontMetrics().horizontalAdvance(text) + 12 +
                                           PositionPanelMinWidth;
    if (width != statusBarMain->Panel(PositionPanel).Width) {
        statusBarMain->SetPanelWidth(PositionPanel, width);
        LayoutPicture();
    }
}

QString TformPelo::BrowsePositionText() const {
    return statusBarMain->Panel(PositionPanel).Text;
}

// --- Keys and mouse buttons ---

bool TformPelo::BrowseKeyDown(QKeyEvent* Event) {
    if (FPickMode || !PictureHasKeys())
        return false;
    const QKeySequence pressed(Event->keyCombination());
    for (QAction* action :
         {actionNextPicture, actionPreviousPicture, actionFirstPicture, actionLastPicture}) {
        if (!action->shortcuts().contains(pressed))
            continue;
        if (action->isEnabled())
            action->trigger();
        else
            MessageBeep();
        return true;
    }
    return false;
}

bool TformPelo::BrowseMouseButton(QMouseEvent* Event) {
    if (FPickMode)
        return false;
    QAction* action = Event->button() == Qt::BackButton      ? actionPreviousPicture
                      : Event->button() == Qt::ForwardButton ? actionNextPicture
                                                             : nullptr;
    if (action == nullptr)
        return false;
    if (action->isEnabled())
        action->trigger();
    else
        MessageBeep();
    return true;
}

TFolderList& TformPelo::FolderList() const {
    return *FFolderList;
}

TNeighbourPrefetch& TformPelo::Neighbours() const {
    return *FNeighbours;
}
