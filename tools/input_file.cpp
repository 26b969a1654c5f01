#include "tools/input_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tools/console.h"

QString DisplayName(const QString& Path) {
    return Path == "-" ? QStringLiteral("standard input") : Path;
}

TInputFile ReadInputFile(const QString& Path) {
    TInputFile input;
    input.Name = DisplayName(Path);
    QFile file;
    bool opened = false;
    if (Path == "-") {
        opened = file.open(stdin, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    } else if (QFileInfo(Path).isDir()) {
        input.Error = "is a folder, not a file";
        return input;
    } else {
        file.setFileName(Path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        input.Error = "cannot open: " + file.errorString();
        return input;
    }
    input.Bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        input.Error = "cannot read: " + file.errorString();
    return input;
}

bool LoadGif(TGIFImage& Image, const TInputFile& Input) {
    if (!Input.Error.isEmpty()) {
        ReportError(Input.Name, Input.Error);
        return false;
    }
    if (Input.Empty()) {
        ReportError(Input.Name, "is empty");
        return false;
    }
    const QString name = Input.Name;
    Image.OnModelWarning = [name](TObject*, TGIFReportLevel, const std::string& Message) {
        ReportError(name, "warning: " + QString::fromStdString(Message));
    };
    try {
        TConstMemoryStream stream(Input.Bytes.constData(), Input.Bytes.size());
        Image.LoadFromStream(stream);
    } catch (const Exception& error) {
        ReportError(Input.Name, QString::fromStdString(error.Message()));
        return false;
    }
    return true;
}
