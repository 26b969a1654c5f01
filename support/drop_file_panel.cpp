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
    QByteArray Lines = List;
    // Some sources end the list with a NUL.
    if (Lines.endsWith('\0'))
        Lines.chop(1);
    QList<QUrl> Urls;
    for (const QByteArray& Line : Lines.split('\n')) {
        const QByteArray Entry = Line.trimmed();
        if (Entry.isEmpty() || Entry.startsWith('#'))
            continue;
        Urls += QUrl::fromEncoded(Entry);
    }
    return Urls;
}

// The path of a file URL of this machine ("file:///..." or "file://localhost/..."); empty for
// anything else, a file on another host included.
QString LocalPath(const QUrl& Url) {
    if (!Url.isValid() || Url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return {};
    const QString Host = Url.host();
    if (!Host.isEmpty() && Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QString Path = Url.path(QUrl::FullyDecoded);
    return Path.startsWith(u'/') ? Path : QString();
}

} // namespace

QStringList DroppedLocalFiles(const QMimeData* Data) {
    if (!Data)
        return {};
    const QList<QUrl> Urls =
        Data->hasFormat(UriListType) ? UriListUrls(Data->data(UriListType)) : Data->urls();
    QStringList Files;
    for (const QUrl& Url : Urls) {
        // Only files of this machine: a drag that carries anything else is refused whole, as
        // the desktop's own file drops are.
        const QString Path = LocalPath(Url);
        if (Path.isEmpty())
            return {};
        Files += Path;
    }
    return Files;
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
    const QStringList Files = DroppedLocalFiles(Event->mimeData());
    if (!FAccept || Files.isEmpty()) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    if (!OnDropFiles)
        return;
    TWMDropFiles Msg;
    Msg.Drop.Files = Files;
    Msg.Drop.Point = Event->position().toPoint();
    OnDropFiles(Msg);
}
