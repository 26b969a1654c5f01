#include "tools/render_command.h"

#include <QTextStream>

#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace {

int Usage() {
    QTextStream(stderr) << "usage: pelo-gif render [--frame N] [--dither] FILE OUT.png\n";
    return 2;
}

} // namespace

int RunRenderCommand(const QStringList& Arguments) {
    int frameIndex = 0;
    bool dither = false;
    QStringList files;
    for (int i = 0; i < Arguments.size(); ++i) {
        const QString& argument = Arguments[i];
        if (argument == "--dither") {
            dither = true;
        } else if (argument == "--frame") {
            bool ok = false;
            frameIndex = i + 1 < Arguments.size() ? Arguments[++i].toInt(&ok) : -1;
            if (!ok || frameIndex < 0)
                return Usage();
        } else {
            files.append(argument);
        }
    }
    if (files.size() != 2)
        return Usage();

    TGIFImage image;
    try {
        image.LoadFromFile(files[0].toStdString());
        if (dither)
            image.SetDrawFlags(
                static_cast<TGIFDrawFlags>((image.DrawFlags() | dfDither) & ~dfAutoDither));
        if (frameIndex >= image.FrameList().ItemCount()) {
            QTextStream(stderr) << "frame " << frameIndex << " does not exist ("
                                << image.FrameList().ItemCount() << " frames)\n";
            return 1;
        }
        // A new 32-bit bitmap is transparent black: what the frame does not cover stays clear.
        TBitmap picture(image.Width(), image.Height(), pf32bit);
        image.FrameList()
            .Frame(frameIndex)
            .DrawFrame(picture.Canvas(), {0, 0, image.Width(), image.Height()}, true, false);
        if (picture.Empty() || !picture.Image().save(files[1], "PNG")) {
            QTextStream(stderr) << "cannot write " << files[1] << "\n";
            return 1;
        }
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 1;
    }
    return 0;
}
