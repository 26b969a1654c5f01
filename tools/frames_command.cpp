#include "tools/frames_command.h"

#include <QDir>
#include <QString>
#include <QTextStream>

#include <vector>

#include "gif/gif_image.h"
#include "gif/painter.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/virtual_painter_clock.h"

namespace {

int Usage() {
    QTextStream(stderr) << "usage: pelo-gif frames [--background RRGGBB] [--speed P] FILE OUTDIR\n";
    return 2;
}

struct TShownFrame {
    int Index;
    int64_t Wait;
};

} // namespace

int RunFramesCommand(const QStringList& Arguments) {
    TColor background = clWhite;
    int speed = 100;
    QStringList files;
    for (int i = 0; i < Arguments.size(); ++i) {
        const QString& argument = Arguments[i];
        bool ok = false;
        if (argument == "--background") {
            const QString value = i + 1 < Arguments.size() ? Arguments[++i] : QString();
            const uint rgb = value.toUInt(&ok, 16);
            if (!ok || value.size() != 6)
                return Usage();
            background = RGBToColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                    static_cast<uint8_t>(rgb));
        } else if (argument == "--speed") {
            speed = i + 1 < Arguments.size() ? Arguments[++i].toInt(&ok) : 0;
            if (!ok)
                return Usage();
        } else {
            files.append(argument);
        }
    }
    if (files.size() != 2)
        return Usage();
    const QDir outDir(files[1]);
    if (!outDir.exists() && !QDir().mkpath(files[1])) {
        QTextStream(stderr) << "cannot create " << files[1] << "\n";
        return 1;
    }

    TGIFImage image;
    TVirtualPainterClock clock;
    std::vector<TShownFrame> shown;
    try {
        image.LoadFromFile(files[0].toStdString());
        image.SetDrawFlags(dfAnimate | dfTransparent);
        image.SetFillColor(background);
        image.SetPlaybackSpeed(speed);
        image.SetPainterClock(&clock);

        TBitmap picture(image.Width(), image.Height());
        picture.Canvas().Brush().Color = background;
        picture.Canvas().FillRect({0, 0, image.Width(), image.Height()});

        int64_t pendingWait = 0;
        bool writeFailed = false;
        image.OnBeforeFrame = [&](TObject* Sender) {
            pendingWait = static_cast<TGIFPainter*>(Sender)->LastWait();
        };
        image.OnAfterFrame = [&](TObject* Sender) {
            const int index = static_cast<TGIFPainter*>(Sender)->CurrentFrame();
            const QString name = QString("frame-%1.png").arg(shown.size(), 4, 10, QChar('0'));
            if (!picture.Image().save(outDir.filePath(name), "PNG"))
                writeFailed = true;
            shown.push_back({index, pendingWait});
        };
        image.CreatePainter(nullptr, picture.Canvas(), image.DrawFlags(),
                            {0, 0, image.Width(), image.Height()});
        if (writeFailed) {
            QTextStream(stderr) << "cannot write frames into " << files[1] << "\n";
            return 1;
        }
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 1;
    }

    QTextStream out(stdout);
    out << "[";
    for (size_t i = 0; i < shown.size(); ++i)
        out << (i ? ",\n " : "\n ") << "{\"index\": " << shown[i].Index
            << ", \"wait\": " << static_cast<qint64>(shown[i].Wait) << "}";
    out << (shown.empty() ? "]\n" : "\n]\n");
    return 0;
}
