// Saving what the window shows (the frame on screen, every composed frame, the animation
// optimised) and the keys that step through the five speeds.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "settings/caption_format.h"
#include "support/message_boxes.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "viewer/main_window.h"
#include "widgets/tag_action.h"

namespace {

// The speeds the speed menu offers, by index.
constexpr int SlowestSpeedIndex = 0;
// Speed indexes run from 0 to 4, five speeds in all; StepSpeed and UpdateSaveActions keep every
// step inside this range.
constexpr int FastestSpeedIndex = 4;

// The folder and base name a save proposes: beside the picture, named after it.
QString SuggestedPath(const QString& Shown, const QString& Suffix) {
    // With no file shown, the suggestion is the suffix alone, such as "-frame.png", with no folder
    // in front of it.
    if (Shown.isEmpty())
        return Suffix;
    const QFileInfo info(Shown);
    // completeBaseName drops only the last suffix: "/pics/a.b.gif" with "-frame.png" gives
    // "/pics/a.b-frame.png".
    return info.absoluteDir().filePath(info.completeBaseName() + Suffix);
}

// Canonical paths resolve symbolic links and "..", so two spellings of one file compare equal. A
// path that does not exist has an empty canonical path, so a new file never counts as the shown
// one, and two missing files never match each other.
bool SameFile(const QString& A, const QString& B) {
    const QString canonicalA = QFileInfo(A).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(B).canonicalFilePath();
}

// The GIF to save or export: the file as it is on disk, when it still reads as a GIF, else the
// shown model written again. The file's own bytes are what "Save GIF as" keeps when optimising
// gains nothing.
QByteArray GifSource(const QString& FileName, TGIFImage& Shown) {
    QFile file(FileName);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        // Only the first three bytes are checked. A file that cannot be opened, or that no longer
        // starts with the signature, falls through to writing the model again.
        if (bytes.startsWith("GIF"))
            return bytes;
    }
    TMemoryStream written;
    Shown.SaveToStream(written);
    const std::vector<uint8_t>& bytes = written.Bytes();
    // The stream's bytes are copied into the QByteArray, so the result stays valid after the
    // stream goes out of scope.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

// Each command is a TTagAction with empty text and tag 0, and ApplySaveTexts supplies its text
// later. Each is added to the window, so its shortcut works without being placed in any menu.
void TformPelo::CreateSaveActions() {
    const auto make = [this](const char* Name, const QKeySequence& Key) {
        auto* action = new TTagAction(QString(), this, 0);
        action->setObjectName(QLatin1String(Name));
        action->setShortcut(Key);
        // A window shortcut fires whenever focus is anywhere inside this window.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };
    actionSaveFrame = make("actionSaveFrame", QKeySequence(QStringLiteral("Ctrl+S")));
    actionExportFrames = make("actionExportFrames", QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    actionSaveGif = make("actionSaveGif", QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    actionSpeedUp = make("actionSpeedUp", QKeySequence(Qt::Key_BracketRight));
    actionSlowDown = make("actionSlowDown", QKeySequence(Qt::Key_BracketLeft));
    connect(actionSaveFrame, &QAction::triggered, this, &TformPelo::actionSaveFrameExecute);
    connect(actionExportFrames, &QAction::triggered, this, &TformPelo::actionExportFramesExecute);
    connect(actionSaveGif, &QAction::triggered, this, &TformPelo::actionSaveGifExecute);
    connect(actionSpeedUp, &QAction::triggered, this, [this] { StepSpeed(1); });
    connect(actionSlowDown, &QAction::triggered, this, [this] { StepSpeed(-1); });
}

void TformPelo::ApplySaveTexts() {
    // Each action gets the text stored under its key in the "Actions" section, so the language can
    // change without the actions being rebuilt.
    const std::array<std::pair<TTagAction*, const char*>, 5> actions = {
        {{actionSaveFrame, "SaveFrame"},
         {actionExportFrames, "ExportFrames"},
         {actionSaveGif, "SaveGif"},
         {actionSpeedUp, "SpeedUp"},
         {actionSlowDown, "SlowDown"}}};
    for (const auto& [action, key] : actions)
        action->setText(FTexts.Text(QStringLiteral("Actions"), QLatin1String(key)));
}

void TformPelo::UpdateSaveActions() {
    const TPictureKind kind = Kind();
    // Export and Save GIF dereference Gif(), so both are enabled only when a GIF kind is shown and
    // the model exists.
    const bool gif = (kind == pkAnimatedGif || kind == pkGif) && Gif() != nullptr;
    // This relies on the order of TPictureKind: every kind from pkAnimatedGif on can be saved as a
    // frame, except icons.
    actionSaveFrame->setEnabled(kind >= pkAnimatedGif && kind != pkIcon);
    actionExportFrames->setEnabled(gif);
    actionSaveGif->setEnabled(gif);
    // As the speed button: only while an animation is shown.
    actionSpeedUp->setEnabled(Animated() && FSpeedIndex < FastestSpeedIndex);
    // At index 0 Slow down is disabled, and at index 4 Speed up is disabled.
    actionSlowDown->setEnabled(Animated() && FSpeedIndex > SlowestSpeedIndex);
}

// UpdateActions runs first so that Animated and FSpeedIndex are current. From index 2, a step of
// +1 triggers SpeedItems[3], so the change takes the same route as a click on that menu item. From
// index 4, a step of +1 gives 5, which is out of range, so the call only beeps.
void TformPelo::StepSpeed(int Step) {
    UpdateActions();
    const int index = FSpeedIndex + Step;
    if (!Animated() || index < SlowestSpeedIndex || index > FastestSpeedIndex) {
        MessageBeep();
        return;
    }
    SpeedItems[index]->trigger();
}

QString TformPelo::SaveText(const char* Key) const {
    return FTexts.Text(QStringLiteral("Saves"), QLatin1String(Key));
}

// The user is asked only when the target resolves to the file now shown. Any other path, including
// one that does not exist yet, may be written without asking.
bool TformPelo::MayReplace(const QString& Path) {
    if (!SameFile(Path, FileName()))
        return true;
    return AskYesNo({FormatOrUnformatted(SaveText("ReplaceShown"), {Path})});
}

void TformPelo::ShowSaveError(const TFileWriteError& Error) {
    ShowError({FormatOrUnformatted(SaveText("Failed"), {Error.Path, Error.Reason})});
}

// Saves the frame on screen as a picture, choosing GIF or PNG from the dialog's filter.
void TformPelo::actionSaveFrameExecute() {
    UpdateActions();
    // Enabled states are refreshed and checked again, so the command does nothing for a kind that
    // cannot be saved.
    if (!actionSaveFrame->isEnabled())
        return;
    // Taken before the dialog: the frame on screen when the command was given.
    const QImage shown = ShownPicture();
    // A null image means nothing is on screen yet, and the command ends without a message.
    if (shown.isNull())
        return;
    const QString title = StripAccel(actionSaveFrame->text());
    const QString suggested = SuggestedPath(FileName(), QStringLiteral("-frame.png"));
    QString path;
    // When the hook is set, it chooses the path instead of the dialog, and its answer is used as
    // is, with no suffix added.
    if (ChooseSaveFileHook) {
        path = ChooseSaveFileHook(title, suggested, SaveText("PictureFilter"));
    } else {
        QString filter;
        path = QFileDialog::getSaveFileName(this, title, suggested, SaveText("PictureFilter"),
                                            &filter, QFileDialog::DontUseNativeDialog);
        // A name typed without a suffix gets one from the chosen filter. For example, "shot" with
        // a filter that lacks "*.gif" becomes "shot.png".
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += filter.contains(QStringLiteral("*.gif")) ? QStringLiteral(".gif")
                                                             : QStringLiteral(".png");
    }
    // An empty path means the dialog was cancelled.
    if (path.isEmpty() || !MayReplace(path))
        return;
    try {
        // A failure may come back as a returned error or as a thrown exception. Both reach the
        // same message, and an exception is reported against the chosen path.
        if (const std::optional<TFileWriteError> error = SavePicture(path, shown))
            ShowSaveError(*error);
    } catch (const Exception& error) {
        ShowSaveError({path, QString::fromStdString(error.Message())});
    }
}

void TformPelo::actionExportFramesExecute() {
    UpdateActions();
    if (!actionExportFrames->isEnabled())
        return;
    const QString title = StripAccel(actionExportFrames->text());
    const QString suggested = SuggestedPath(FileName(), QStringLiteral("-frames"));
    // The dialog opens in the folder that holds the suggestion: "/pics/anim-frames" opens "/pics".
    const QString folder =
        ChooseFolderHook
            ? ChooseFolderHook(title, suggested)
            : QFileDialog::getExistingDirectory(this, title, QFileInfo(suggested).absolutePath(),
                                                QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return;
    try {
        // Gif() is not null here, because the action is enabled only when the model exists.
        const QByteArray source = GifSource(FileName(), *Gif());
        // The bar's maximum is the number of frames ExportFrames will write from the same bytes,
        // so the counts it reports fill the bar exactly.
        QProgressDialog progress(
            SaveText("Exporting"),
            FTexts.Text(QStringLiteral("Preferences"), QStringLiteral("Button_Cancel")), 0,
            ExportFrameCount(source), this);
        progress.setWindowTitle(title);
        progress.setWindowModality(Qt::WindowModal);
        // A minimum duration of 0 shows the dialog at once, even for a short export.
        progress.setMinimumDuration(0);
        const TExportResult result =
            ExportFrames(source, folder, FBackColor, FDocument->BrowserTiming(), [&](int Written) {
                progress.setValue(Written);
                return !progress.wasCanceled();
            });
        // The progress dialog is closed before any error box, so the two are never on screen
        // together.
        progress.reset();
        if (result.Error)
            ShowSaveError(*result.Error);
    } catch (const Exception& error) {
        ShowSaveError({folder, QString::fromStdString(error.Message())});
    }
}

// Returns the edits the user chose, or nothing when the dialog is cancelled. When
// ChooseGifSaveHook is set, it answers instead of the dialog.
std::optional<TGifSaveEdits> TformPelo::AskGifSave(const TGifSaveQuestion& Question) {
    if (ChooseGifSaveHook)
        return ChooseGifSaveHook(Question);
    QDialog dialog(this);
    dialog.setWindowTitle(StripAccel(actionSaveGif->text()));
    auto* speed = new QCheckBox(
        FormatOrUnformatted(SaveText("ApplySpeed"),
                            {QString::number(Question.SpeedPercent) + QLatin1Char('%')}),
        &dialog);
    // At 100% the speed could not change any delay, so the box is greyed out.
    speed->setEnabled(Question.SpeedPercent != 100);
    auto* loop = new QCheckBox(SaveText("SetLoop"), &dialog);
    auto* loopCount = new QSpinBox(&dialog);
    // The range fits the uint16_t cast in chosen(). The spin box stays disabled until "Set loop"
    // is checked.
    loopCount->setRange(0, 0xFFFF);
    loopCount->setEnabled(false);
    auto* sizes = new QLabel(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* widget : {static_cast<QWidget*>(speed), static_cast<QWidget*>(loop),
                            static_cast<QWidget*>(loopCount), static_cast<QWidget*>(sizes),
                            static_cast<QWidget*>(buttons)})
        layout->addWidget(widget);
    // Reads the dialog's current state. An unchecked speed box leaves SpeedPercent at its default
    // in TGifSaveEdits, and the loop count is read only when the loop box is checked.
    const auto chosen = [&] {
        TGifSaveEdits edits;
        if (speed->isChecked())
            edits.SpeedPercent = Question.SpeedPercent;
        edits.SetsLoop = loop->isChecked();
        if (edits.SetsLoop)
            edits.LoopCount = static_cast<uint16_t>(loopCount->value());
        return edits;
    };
    // Each toggle or value change calls SizeAfter, which optimises the whole GIF again for the
    // edits now chosen. The sizes are shown with the locale's digit grouping.
    const auto showSizes = [&] {
        const QLocale locale;
        sizes->setText(FormatOrUnformatted(
            SaveText("Sizes"),
            {locale.toString(Question.SizeBefore), locale.toString(Question.SizeAfter(chosen()))}));
    };
    QObject::connect(loop, &QCheckBox::toggled, loopCount, &QSpinBox::setEnabled);
    QObject::connect(loop, &QCheckBox::toggled, &dialog, showSizes);
    QObject::connect(speed, &QCheckBox::toggled, &dialog, showSizes);
    QObject::connect(loopCount, &QSpinBox::valueChanged, &dialog, showSizes);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Fills the sizes label before the dialog opens, since no signal has fired yet.
    showSizes();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen();
}

// Saves an optimised copy of the GIF. The edits are asked for first, then the bytes are optimised,
// then a path is chosen.
void TformPelo::actionSaveGifExecute() {
    UpdateActions();
    if (!actionSaveGif->isEnabled())
        return;
    QByteArray result;
    QString path;
    try {
        const QByteArray source = GifSource(FileName(), *Gif());
        TGifSaveQuestion question;
        // The question carries the model's current playback speed, which the dialog offers to
        // apply to the saved file.
        question.SpeedPercent = Gif()->PlaybackSpeed();
        question.SizeBefore = source.size();
        // The lambda holds source by reference. It is valid only while source lives, that is,
        // inside this try block, where AskGifSave uses it.
        question.SizeAfter = [&source](const TGifSaveEdits& Edits) {
            return static_cast<qint64>(OptimisedGifBytes(source, Edits).size());
        };
        const std::optional<TGifSaveEdits> edits = AskGifSave(question);
        if (!edits)
            return;
        // The final bytes are computed once more for the edits that were accepted.
        result = OptimisedGifBytes(source, *edits);
        const QString title = StripAccel(actionSaveGif->text());
        const QString suggested = SuggestedPath(FileName(), QStringLiteral("-optimised.gif"));
        path = ChooseSaveFileHook
                   ? ChooseSaveFileHook(title, suggested, SaveText("GifFilter"))
                   : QFileDialog::getSaveFileName(this, title, suggested, SaveText("GifFilter"),
                                                  nullptr, QFileDialog::DontUseNativeDialog);
        if (path.isEmpty() || !MayReplace(path))
            return;
        TAtomicWriteOptions options;
        options.SymbolicLinks = TSymbolicLinkPolicy::FollowToExistingFile;
        // The bytes are written with WriteFileAtomically, using the symbolic-link policy set
        // above. An error it returns is shown the same way as a thrown one.
        if (const std::optional<TFileWriteError> error =
                WriteFileAtomically(path, QByteArrayView(result), options))
            ShowSaveError(*error);
    } catch (const Exception& error) {
        // An empty path means the failure came before a path was chosen, while the source was read
        // or optimised, so the message names the shown file.
        ShowSaveError(
            {path.isEmpty() ? FileName() : path, QString::fromStdString(error.Message())});
    }
}
