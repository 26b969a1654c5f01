/*
 * Builds a modal credit dialog that shows a GIF animation with a drop-shadow look: an outer panel
 * holds three coloured shapes and, raised over them, a black-framed panel with the picture widget.
 * The picture widget reads the whole file, decodes it once with the GIF library, repaints whenever
 * the image reports a change, and counts the frames as they finish. ShowCredit builds and runs the
 * dialog while DefaultDrawFlags hold the viewer's flags with animation on and looping off.
 */
#include "viewer/credit_window.h"

#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <memory>
#include <vector>

#include "gif/gif_defaults.h"
#include "gif/gif_image.h"
#include "gif/scoped_value.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "viewer/viewer_draw_flags.h"

namespace {
// How far, in pixels, the shadow shape shows to the right of and below the credit panel.
constexpr int ShadowOffset = 7;
constexpr int WindowBorder = 5;
constexpr int FrameWidth = 1;

// Makes a borderless filled frame in the palette's Role colour; Role is copied into Window because
// autoFillBackground paints with Window.
QFrame* Shape(QWidget* Parent, QPalette::ColorRole Role) {
    auto* shape = new QFrame(Parent);
    shape->setFrameShape(QFrame::NoFrame);
    shape->setAutoFillBackground(true);
    QPalette colors = shape->palette();
    colors.setColor(QPalette::Window, shape->palette().color(Role));
    shape->setPalette(colors);
    return shape;
}
} // namespace

// The credit image: the animation at its own size; a click closes the window.
class TCreditPicture : public QWidget {
public:
    TCreditPicture(QWidget* Parent, const QString& GifPath) : QWidget(Parent) {
        QFile file(GifPath);
        // When the file cannot be opened, image_ stays null: the widget paints nothing and
        // HasPicture gives false.
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray data = file.readAll();
        const std::vector<uint8_t> bytes(data.begin(), data.end());
        try {
            TConstMemoryStream stream(bytes);
            auto image = std::make_unique<TGIFImage>();
            image->LoadFromStream(stream);
            // update() only schedules a repaint, so each change the image reports is drawn later
            // by paintEvent.
            image->OnChange = [this](TObject*) { update(); };
            image->OnAfterFrame = [this](TObject*) { ++framesShown_; };
            // image_ is set only after a successful load; if LoadFromStream throws, the catch
            // leaves image_ null.
            image_ = std::move(image);
            setFixedSize(image_->Width(), image_->Height());
        } catch (const Exception&) {
            image_.reset();
        }
    }

    bool HasPicture() const { return image_ != nullptr; }
    int FramesShown() const { return framesShown_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_)
            return;
        QPainter painter(this);
        TCanvas canvas(painter);
        image_->Draw(canvas, {0, 0, width(), height()});
        canvas.ReleaseDisplay();
    }

    void mouseReleaseEvent(QMouseEvent* Event) override {
        if (Event->button() == Qt::LeftButton)
            window()->close();
    }

private:
    std::unique_ptr<TGIFImage> image_;
    int framesShown_ = 0;
};

TformBy::TformBy(QWidget* Owner, const QString& GifPath)
    : QDialog(Owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setContentsMargins(WindowBorder, WindowBorder, WindowBorder, WindowBorder);
    panelBack = new QFrame(this);
    panelBack->setFrameShape(QFrame::NoFrame);
    shapeLeft = Shape(panelBack, QPalette::Button);
    shapeTop = Shape(panelBack, QPalette::Button);
    shapeBack = Shape(panelBack, QPalette::Dark);

    panelCredit = new QFrame(panelBack);
    panelCredit->setFrameShape(QFrame::Box);
    panelCredit->setLineWidth(FrameWidth);
    QPalette black = panelCredit->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    panelCredit->setPalette(black);
    imageCredit = new TCreditPicture(panelCredit, GifPath);
    imageCredit->move(FrameWidth, FrameWidth);
    // The panel fits its content; the strips leave the shadow-coloured shape showing to the
    // right of and below it.
    panelCredit->setFixedSize(imageCredit->width() + 2 * FrameWidth,
                              imageCredit->height() + 2 * FrameWidth);
    panelCredit->move(0, 0);

    // For example, a 100×50 picture gives a 102×52 credit panel, a 109×59 back panel and a 119×69
    // dialog.
    const int width = ShadowOffset + panelCredit->width();
    const int height = ShadowOffset + panelCredit->height();
    panelBack->setGeometry(WindowBorder, WindowBorder, width, height);
    shapeLeft->setGeometry(0, 0, ShadowOffset, height);
    shapeTop->setGeometry(0, 0, width, ShadowOffset);
    shapeBack->setGeometry(ShadowOffset, ShadowOffset, width - ShadowOffset, height - ShadowOffset);
    // Keeps the credit panel above the shapes it overlaps at the top-left corner.
    panelCredit->raise();
    setFixedSize(width + 2 * WindowBorder, height + 2 * WindowBorder);
}

TformBy::~TformBy() = default;

bool TformBy::HasPicture() const {
    return imageCredit->HasPicture();
}

int TformBy::FramesShown() const {
    return imageCredit->FramesShown();
}

void TformBy::ShowCredit(QWidget* Owner, const QString& Caption, const QPoint& TopLeft,
                         const QString& GifPath) {
    // The animation is drawn as the program's windows draw a GIF, playing one pass.
    const TScopedValue<TGIFDrawFlags> flags(
        DefaultDrawFlags,
        static_cast<TGIFDrawFlags>((ViewerDrawFlags() | dfAnimate) & ~dfLoopForever));
    TformBy credit(Owner, GifPath);
    credit.setWindowTitle(Caption);
    credit.move(TopLeft);
    // exec blocks until the dialog closes, for example on a left click on the picture; the dialog
    // lives on the stack and is destroyed when ShowCredit returns.
    credit.exec();
}
