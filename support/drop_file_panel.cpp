#include "support/drop_file_panel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "platform/exceptions.h"

QStringList DroppedLocalFiles(const QMimeData* Data) {
    if (!Data || !Data->hasUrls())
        return {};
    QStringList Files;
    for (const QUrl& Url : Data->urls()) {
        // Only files of this machine: a drag that carries anything else is refused whole, as
        // the desktop's own file drops are.
        if (!Url.isLocalFile())
            return {};
        Files += Url.toLocalFile();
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
