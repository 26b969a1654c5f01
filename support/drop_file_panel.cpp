#include "support/drop_file_panel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/exceptions.h"

namespace {

const QString UriListType = QStringLiteral("text/uri-list");

// The URLs of a text/uri-list: one a line, lines starting with "#" are comments (RFC 2483).
// Qt's own reading takes a comment for a URL, which would refuse the whole drop.
QList<QUrl> UriListUrls(const QByteArray& List) {
    QByteArray lines = List;
    // Some sources end the list with a NUL.
    if (lines.endsWith('\0'))
        lines.chop(1);
    QList<QUrl> urls;
    for (const QByteArray& line : lines.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#'))
            continue;
        urls += QUrl::fromEncoded(entry);
    }
    return urls;
}

// The path of a file URL of this machine ("file:///..." or "file://localhost/..."); empty for
// anything else, a file on another host included.
QString LocalPath(const QUrl& Url) {
    if (!Url.isValid() || Url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString host = Url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = Url.path(QUrl::FullyDecoded);
    return path.startsWith(u'/') ? path : QString();
}

} // namespace

QStringList DroppedLocalFiles(const QMimeData* Data) {
    if (!Data)
        return {};
    const QList<QUrl> urls =
        Data->hasFormat(UriListType) ? UriListUrls(Data->data(UriListType)) : Data->urls();
    QStringList files;
    for (const QUrl& url : urls) {
        // Only files of this machine: a drag that carries anything else is refused whole, as
        // the desktop's own file drops are.
        const QString path = LocalPath(url);
        if (path.isEmpty())
            return {};
        files += path;
    }
    return files;
}

TKx_PanelDropFile::TKx_PanelDropFile(QWidget* Parent) : QFrame(Parent) {
    setAcceptDrops(false);
}

void TKx_PanelDropFile::SetAccept(bool Value) {
    if (Value == FAccept)
        return;
    if (Value && !OnDropFiles)
        throw EInvalidOperation("Método Drop não definido");
    setAcceptDrops(Value);
    FAccept = Value;
}

void TKx_PanelDropFile::dragEnterEvent(QDragEnterEvent* Event) {
    if (FAccept && !DroppedLocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TKx_PanelDropFile::dragMoveEvent(QDragMoveEvent* Event) {
    if (FAccept && !DroppedLocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TKx_PanelDropFile::dropEvent(QDropEvent* Event) {
    const QStringList files = DroppedLocalFiles(Event->mimeData());
    if (!FAccept || files.isEmpty()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    if (!OnDropFiles)
        return;
    TWMDropFiles msg;
    msg.Drop.Files = files;
    msg.Drop.Point = Event->position().toPoint();
    OnDropFiles(msg);
}
