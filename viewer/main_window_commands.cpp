// The user's commands beside playback and layout: open, copy, drop, double clicks, about,
// preferences and the minimum window size; the pick-colour release.
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "support/about_box.h"
#include "support/drop_file_panel.h"
#include "support/message_boxes.h"
#include "support/utilities.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// The filter of the open dialogs in Qt's form: "Name (patterns);;Name (patterns)".
QString QtFilter(const QString& Filter) {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i];
    return entries.join(QStringLiteral(";;"));
}

} // namespace

void TformPelo::actionOpenFilePreviewExecute(QObject* Sender) {
    actionOpenFile->setChecked(true);
    const QString folder = FFileName.isEmpty() ? QString() : QFileInfo(FFileName).absolutePath();
    if (qobject_cast<QAction*>(Sender) == nullptr)
        MessageBeep();
    const bool preview = TagOf(Sender) == 1 || IsShiftDown();
    QString chosen;
    if (ChooseFileHook) {
        chosen = ChooseFileHook(preview);
    } else {
        const QString title = StripAccel(actionOpenFile->text());
        QFileDialog dialog(this, title, folder, QtFilter(FOpenFilter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("gif"));
        dialog.setOption(QFileDialog::ReadOnly, true);
        if (preview) {
            // Pictures the preview loads animate at normal speed.
            const TGIFDrawFlags savedFlags = DefaultDrawFlags;
            const int savedSpeed = DefaultPlaybackSpeed;
            DefaultDrawFlags |= dfAnimate;
            DefaultPlaybackSpeed = 100;
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            const bool accepted = dialog.exec() == QDialog::Accepted;
            DefaultDrawFlags = static_cast<TGIFDrawFlags>((DefaultDrawFlags & ~dfAnimate) |
                                                          (savedFlags & dfAnimate));
            DefaultPlaybackSpeed = savedSpeed;
            if (accepted && !dialog.selectedFiles().isEmpty())
                chosen = dialog.selectedFiles().first();
        } else if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().first();
        }
    }
    if (!chosen.isEmpty())
        OpenPicture(chosen);
    actionOpenFile->setChecked(false);
}

void TformPelo::actionCloseFileExecute() {
    OpenPicture(QString());
}

void TformPelo::actionCopyImageExecute() {
    if (memoComments->hasFocus() && memoComments->textCursor().hasSelection()) {
        QApplication::clipboard()->setText(memoComments->textCursor().selectedText().replace(
            QChar::ParagraphSeparator, QLatin1Char('\n')));
        return;
    }
    TGraphic* graphic = imagePreview->Picture().Graphic();
    if (graphic == nullptr)
        return;
    if (FKind == pkAnimatedGif || FKind == pkGif) {
        FWasPlaying = FPlaying;
        SetPlaying(false);
        try {
            // The shown picture as a bitmap, and the whole file under "GIF Image".
            Clipboard().Assign(*FGif);
        } catch (const Exception&) {
        }
        SetPlaying(FWasPlaying);
        return;
    }
    if (FKind == pkJpeg || FKind == pkBitmap || FKind == pkEnhancedMetafile ||
        FKind == pkMetafile) {
        // Every kind offers its picture as a bitmap.
        TBitmap bitmap(graphic->Width(), graphic->Height(), pf24bit);
        bitmap.Canvas().StretchDraw({0, 0, graphic->Width(), graphic->Height()}, *graphic);
        Clipboard().Assign(bitmap);
    }
}

void TformPelo::statusBarMainDblClick() {
    if (statusBarMain->Tag == 1)
        QDesktopServices::openUrl(QUrl(FWebAddress));
}

void TformPelo::imagePreviewDblClick() {
    if (FKind < pkAnimatedGif)
        return;
    if (IsShiftDown())
        SetZoomMode(zmActualSize);
    FitWindowToPicture();
}

void TformPelo::kx_PanelDropFileDropFiles(TWMDropFiles& Msg) {
    const QStringList& files = Msg.Drop.Files;
    if (!files.isEmpty() && !files.first().isEmpty())
        OpenPicture(files.first());
    else
        MessageBeep();
    Msg.Result = 0;
}

void TformPelo::actionAboutExecute() {
    actionAbout->setChecked(true);
    TKX_FormAbout about(this);
    about.setWindowTitle(StripAccel(actionAbout->text()));
    about.exec();
    actionAbout->setChecked(false);
}

void TformPelo::actionConfigExecute(QObject* Sender) {
    if (TagOf(Sender) == 1 || IsShiftDown()) {
        SavePlacement(FApp, this);
        const QSize client = size();
        WriteMinimumSize(FApp, client.width(), client.height());
        FMinClientHeight = client.height();
        FMinClientWidth = client.width();
        QApplication::beep();
        return;
    }
    actionConfig->setChecked(true);
    ShowPreferences(FConfig);
    RefreshHints();
    actionConfig->setChecked(false);
}

void TformPelo::actionBackColorExecute() {
    actionBackColor->setChecked(true);
    std::optional<QColor> chosen;
    if (ChooseColorHook) {
        chosen = ChooseColorHook(FLastChosenColor);
    } else {
        const QColor color =
            QColorDialog::getColor(FLastChosenColor, this, StripAccel(actionBackColor->text()),
                                   QColorDialog::DontUseNativeDialog);
        if (color.isValid())
            chosen = color;
    }
    if (chosen) {
        FLastChosenColor = *chosen;
        SetBackColor(QRgbToColor(chosen->rgb()));
    }
    actionBackColor->setChecked(false);
}

bool TformPelo::PickMouseRelease(const QPoint& GlobalPos) {
    QWidget* under = QApplication::widgetAt(GlobalPos);
    if (under == toolButtonBackColor) {
        ShowInformation({FTexts.value(QStringLiteral("specifications/pickcolorhint"))},
                        StripAccel(actionPickBackColor->text()));
    } else {
        QScreen* screen = QGuiApplication::screenAt(GlobalPos);
        const QImage grab = screen != nullptr
                                ? screen
                                      ->grabWindow(0, GlobalPos.x() - screen->geometry().x(),
                                                   GlobalPos.y() - screen->geometry().y(), 1, 1)
                                      .toImage()
                                : QImage();
        if (grab.isNull() || grab.width() < 1)
            MessageBeep();
        else
            SetBackColor(QRgbToColor(grab.pixel(0, 0)));
    }
    SetPickMode(false);
    return true;
}
