#include "tools/input_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/large_block.h"
#include "platform/stream.h"
#include "tools/console.h"

namespace {

// A large file is read into a block whose pages are made in one request: reading it into a
// growing buffer costs a page fault a page, a good part of the time a large GIF takes to read.
// Gives false (with File where it was) when the file is not a regular file of a stable size
// worth it.
bool ReadIntoLargeBlock(QFile& File, TInputFile& Input) {
    constexpr qint64 Worth = qint64{1} << 20;
    const qint64 size = File.isSequential() ? 0 : File.size();
    if (size < Worth)
        return false;
    auto block = std::make_shared<TLargeBlock>(AllocateLargeBlock(static_cast<size_t>(size)));
    if (!*block)
        return false;
    char* data = reinterpret_cast<char*>(block->get());
    qint64 done = 0;
    while (done < size) {
        const qint64 got = File.read(data + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    char beyond = 0;
    if (done != size || File.read(&beyond, 1) != 0) {
        // Shorter or longer than it said: read as any other input, from its start.
        File.seek(0);
        return false;
    }
    Input.Bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    Input.Storage = std::move(block);
    return true;
}

} // namespace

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
    if (!ReadIntoLargeBlock(file, input))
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
