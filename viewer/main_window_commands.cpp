// The user's commands beside playback and layout: open, copy, drop, double clicks, about,
// preferences and the minimum window size; the pick-colour release.
#include <new>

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

#include "gif/draw_flags.h"
#include "gif/gif_clipboard.h"
#include "gif/gif_defaults.h"
#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/scoped_value.h"
#include "gif/sub_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/exceptions.h"
#include "platform/pictures/jpeg_image.h"
#include "settings/form_config.h"
#include "support/about_box.h"
#include "support/drop_file_panel.h"
#include "support/image_label.h"
#include "support/message_boxes.h"
#include "support/system_utilities.h"
#include "support/text_utilities.h"
#include "viewer/credit_window.h"
#include "viewer/main_window.h"
#include "viewer/picture_control.h"
#include "viewer/preferences_access.h"
#include "widgets/open_preview_dialog.h"
#include "widgets/screen_color_picker.h"
#include "widgets/status_panels.h"
#include "widgets/tag_action.h"

namespace {

// Graphic drawn as the picture control draws it, on Back, at Width x Height.
QImage DrawnOnBackground(TGraphic& Graphic, int Width, int Height, TColor Back) {
    TClipboard::CheckPictureSize(Width, Height);
    TBitmap bitmap(Width, Height, pf24bit);
    bitmap.Canvas().Brush().Color = Back;
    bitmap.Canvas().FillRect({0, 0, Width, Height});
    bitmap.Canvas().StretchDraw({0, 0, Width, Height}, Graphic);
    return bitmap.Image();
}

// What the picture control shows of Graphic at the picture's own size: a stepped frame, the
// composite an animation paints, else the picture on the background colour. Pixels that need no
// background are handed over as they are (QImage shares them), not drawn again.
QImage ShownPictureForCopy(TPictureControl& Preview, TGraphic& Graphic, TColor Back) {
    if (!Preview.Overlay().isNull())
        return Preview.Overlay();
    if (auto* gif = dynamic_cast<TGIFImage*>(&Graphic)) {
        // Animating, the image shows the composite its painter paints; otherwise it draws its
        // first frame straight onto the control, where transparent pixels show the background.
        const bool animating = (gif->DrawFlags() & dfAnimate) && gif->FrameList().ItemCount() > 1;
        const TBitmap* shown = gif->GetCompositeBitmap();
        if (shown == nullptr)
            return {};
        if (animating)
            return shown->Image();
        // A first frame that covers the screen with no transparent pixel leaves no background
        // showing: its own (palettised) bitmap is the picture.
        const TGIFSubImage& first = gif->FrameList().Frame(0);
        if (!first.HasTransparency() && first.Left() == 0 && first.Top() == 0 &&
            first.Width() == shown->Width() && first.Height() == shown->Height())
            return shown->Image();
        return DrawnOnBackground(Graphic, shown->Width(), shown->Height(), Back);
    }
    const TBitmap* pixels = dynamic_cast<TBitmap*>(&Graphic);
    if (const auto* jpeg = dynamic_cast<TJPEGImage*>(&Graphic))
        pixels = jpeg->Bitmap();
    if (pixels != nullptr && !pixels->Transparent() && !pixels->Image().hasAlphaChannel())
        return pixels->Image();
    return DrawnOnBackground(Graphic, Graphic.Width(), Graphic.Height(), Back);
}

} // namespace

void TformPelo::actionOpenFilePreviewExecute(QObject* Sender) {
    SetDialogOpen(actionOpenFile, true);
    const QString folder = FileName().isEmpty() ? QString() : QFileInfo(FileName()).absolutePath();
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
            // Pictures the preview pane loads are drawn as this window draws them, animated, at
            // normal speed.
            const TScopedValue<TGIFDrawFlags> flags(
                DefaultDrawFlags, static_cast<TGIFDrawFlags>(FDrawFlags | dfAnimate));
            const TScopedValue<int> speed(DefaultPlaybackSpeed, 100);
            bool accepted = false;
            try {
                accepted = dialog.exec() == QDialog::Accepted;
            } catch (...) {
                dialog.ReleasePreview();
                throw;
            }
            dialog.ReleasePreview();
            if (accepted)
                chosen = dialog.FileName();
        } else if (dialog.exec() == QDialog::Accepted) {
            chosen = dialog.FileName();
        }
    }
    if (!chosen.isEmpty())
        OpenPicture(chosen);
    SetDialogOpen(actionOpenFile, false);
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
    TGraphic* graphic = FDocument->Graphic();
    if (graphic == nullptr)
        return;
    const TPictureKind kind = Kind();
    const bool gif = (kind == pkAnimatedGif || kind == pkGif) && Gif() != nullptr;
    if (!gif && kind != pkJpeg && kind != pkBitmap && kind != pkEnhancedMetafile &&
        kind != pkMetafile && kind < pkPng)
        return;
    // Nothing is encoded here: the clipboard keeps the picture and the GIF as they are now and
    // writes them when a program asks for them, so that the window answers at once also for a
    // huge picture. The picture is never paused for it: only this thread draws on it.
    TClipboard& clipboard = Clipboard();
    clipboard.Open();
    try {
        if (!clipboard.SetPicture(ShownPictureForCopy(*imagePreview, *graphic, FBackColor)))
            throw EInvalidGraphic("Failed to place the picture on the clipboard");
        if (gif && !OfferGIFFile(*Gif()))
            throw GIFException(GIFMessages::ClipboardStoreFailed);
        clipboard.Close();
    } catch (const EAbort&) {
        clipboard.Abandon();
    } catch (const Exception& error) {
        clipboard.Abandon();
        ShowError({QString::fromStdString(error.Message())});
    } catch (const std::bad_alloc&) {
        clipboard.Abandon();
        ShowError({QStringLiteral("Out of memory")});
    } catch (const std::exception& error) {
        clipboard.Abandon();
        ShowError({QString::fromLocal8Bit(error.what())});
    }
}

QImage TformPelo::ShownPicture() const {
    TGraphic* graphic = FDocument->Graphic();
    if (graphic == nullptr)
        return {};
    return ShownPictureForCopy(*imagePreview, *graphic, FBackColor);
}

void TformPelo::statusBarMainDblClick() {
    if (statusBarMain->Tag == 1)
        QDesktopServices::openUrl(QUrl(FWebAddress));
}

void TformPelo::imagePreviewDblClick() {
    if (Kind() < pkAnimatedGif)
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
    SetDialogOpen(actionAbout, true);
    TKX_FormAbout about(this);
    about.setWindowTitle(StripAccel(actionAbout->text()));
    // Shift+click on the program's icon shows the credit window over it.
    QObject::connect(about.Img_AP_Icon, &TKX_ImageLabel::clicked, &about, [this, &about] {
        if (!IsShiftDown())
            return;
        TformBy::ShowCredit(this, ApplicationTitle(), about.Img_AP_Icon->mapToGlobal(QPoint(0, 0)));
    });
    about.exec();
    SetDialogOpen(actionAbout, false);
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
    SetDialogOpen(actionConfig, true);
    // The preferences window is titled after the command that opens it, in the shown language.
    if (FConfig != nullptr)
        FConfig->setWindowTitle(StripAccel(actionConfig->text()));
    ShowPreferences(FConfig);
    RefreshHints();
    SetDialogOpen(actionConfig, false);
}

void TformPelo::actionBackColorExecute() {
    SetDialogOpen(actionBackColor, true);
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
    SetDialogOpen(actionBackColor, false);
}

bool TformPelo::PickMouseRelease(const QPoint& GlobalPos) {
    QWidget* under = QApplication::widgetAt(GlobalPos);
    // The window gives the mouse back first: a box shown while it still holds the grab could be
    // answered with the keyboard only.
    SetPickMode(false);
    if (under == toolButtonBackColor) {
        ShowInformation(
            {FTexts.Text(QStringLiteral("Specifications"), QStringLiteral("PickColorHint"))},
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
