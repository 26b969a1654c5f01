#include "tools/recode_command.h"

#include <QTextStream>

#include "gif/gif_image.h"
#include "gif/reduce_colors.h"
#include "platform/exceptions.h"

int RunRecodeCommand(const QStringList& Arguments) {
    bool runLength = false;
    bool optimize = false;
    QStringList files;
    for (const QString& argument : Arguments) {
        if (argument == "--rle")
            runLength = true;
        else if (argument == "--optimize")
            optimize = true;
        else
            files.append(argument);
    }
    if (files.size() != 2) {
        QTextStream(stderr) << "usage: pelo-gif recode [--rle] [--optimize] IN OUT\n";
        return 2;
    }

    try {
        TGIFImage image;
        image.LoadFromFile(files[0].toStdString());
        image.SetCompressionKind(runLength ? 1 : 0);
        if (optimize)
            image.Optimize(ooAll, redNone, image.DitherKind(), image.ReductionBitCount());
        image.SaveToFile(files[1].toStdString());
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 1;
    }
    return 0;
}
