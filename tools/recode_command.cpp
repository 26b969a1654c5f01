#include "tools/recode_command.h"

#include <QTextStream>

#include "gif/gif_image.h"
#include "platform/exceptions.h"

int RunRecodeCommand(const QStringList& Arguments) {
    bool runLength = false;
    QStringList files;
    for (const QString& argument : Arguments) {
        if (argument == "--rle")
            runLength = true;
        else
            files.append(argument);
    }
    if (files.size() != 2) {
        QTextStream(stderr) << "usage: pelo-gif recode [--rle] IN OUT\n";
        return 2;
    }

    try {
        TGIFImage image;
        image.LoadFromFile(files[0].toStdString());
        image.SetCompressionKind(runLength ? 1 : 0);
        image.SaveToFile(files[1].toStdString());
    } catch (const Exception& error) {
        QTextStream(stderr) << QString::fromStdString(error.Message()) << "\n";
        return 1;
    }
    return 0;
}
