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
#include "settings/form_config.h"
#include "support/about_box.h"
#include "support/drop_file_panel.h"
#include "support/image_label.h"
#include "support/message_boxes.h"
#include "support/utilities.h"
#include "viewer/credit_window.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/open_preview_dialog.h"
#include "widgets/screen_color_picker.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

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
        TOpenPreviewDialog dialog(this, preview);
        dialog.setWindowTitle(StripAccel(actionOpenFile->text()));
        // The preview pane takes a third of the width: at the file dialog's own size the file
        // list and the folder box would be cut to a few letters.
        if (preview)
            dialog.resize(dialog.sizeHint().expandedTo(QSize(900, 460)));
        dialog.setDirectory(folder);
        dialog.setDefaultSuffix(QStringLiteral("gif"));
        dialog.SetFilterText(FOpenFilter);
        if (preview) {
            // Pictures the preview pane loads animate at normal speed.
            const TGIFDrawFlags savedFlags = DefaultDrawFlags;
            const int savedSpeed = DefaultPlaybackSpeed;
            DefaultDrawFlags |= dfAnimate;
            DefaultPlaybackSpeed = 100;
            bool accepted = false;
            try {
                accepted = dialog.exec() == QDialog::Accepted;
            } catch (...) {
                dialog.ReleasePreview();
                DefaultDrawFlags = static_cast<TGIFDrawFlags>((DefaultDrawFlags & ~dfAnimate) |
                                                              (savedFlags & dfAnimate));
                DefaultPlaybackSpeed = savedSpeed;
                throw;
            }
            dialog.ReleasePreview();
            DefaultDrawFlags = static_cast<TGIFDrawFlags>((DefaultDrawFlags & ~dfAnimate) |
                                                          (savedFlags & dfAnimate));
            DefaultPlaybackSpeed = savedSpeed;
            if (accepted)
                chosen = dialog.FileName();
        } else if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.FileName();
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
    // Shift+click on the program's icon shows the credit window over it.
    QObject::connect(about.Img_AP_Icon, &TKX_ImageLabel::clicked, &about, [this, &about] {
        if (!IsShiftDown())
            return;
        TformBy::ShowCredit(this, ApplicationTitle(), about.Img_AP_Icon->mapToGlobal(QPoint(0, 0)));
    });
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
    // The preferences window is titled after the command that opens it, in the shown language.
    if (FConfig != nullptr)
        FConfig->setWindowTitle(StripAccel(actionConfig->text()));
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
    // The window gives the mouse back first: a box shown while it still holds the grab could be
    // answered with the keyboard only.
    SetPickMode(false);
    if (under == toolButtonBackColor) {
        ShowInformation({FTexts.value(QStringLiteral("specifications/pickcolorhint"))},
                        StripAccel(actionPickBackColor->text()));
    } else {
        // X11 reads the pixel at once; elsewhere the desktop's colour picker answers later.
        if (const std::optional<QColor> color = TScreenColorPicker::GrabPixel(GlobalPos)) {
            SetBackColor(QRgbToColor(color->rgb()));
        } else {
            auto* picker = new TScreenColorPicker(this);
            connect(picker, &TScreenColorPicker::ColorPicked, this,
                    [this, picker](const QColor& Color) {
                        SetBackColor(QRgbToColor(Color.rgb()));
                        picker->deleteLater();
                    });
            connect(picker, &TScreenColorPicker::PickFailed, this, [picker] {
                MessageBeep();
                picker->deleteLater();
            });
            picker->Pick(GlobalPos);
        }
    }
    return true;
}
