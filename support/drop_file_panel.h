// A panel that takes files dropped from the desktop and hands each drop to its owner.
#pragma once

#include <cstdint>
#include <functional>

#include <QFrame>
#include <QPoint>
#include <QStringList>

inline constexpr unsigned WM_DROPFILES = 0x0233;

// What was dropped: local files only, in the order the source listed them.
struct TDropFiles {
    QStringList Files; // absolute paths
    QPoint Point;      // drop position in the panel's coordinates
};

// The record a drop handler receives. The panel owns the drop; nothing needs releasing.
struct TWMDropFiles {
    unsigned Msg = WM_DROPFILES;
    TDropFiles Drop;
    intptr_t Result = 0; // set by the handler
};

using TDropFilesEvent = std::function<void(TWMDropFiles& Msg)>;

class TKx_PanelDropFile : public QFrame {
    Q_OBJECT

public:
    explicit TKx_PanelDropFile(QWidget* Parent = nullptr);

    // Called for every drop while Accept is set.
    TDropFilesEvent OnDropFiles;

    bool Accept() const { return FAccept; }
    // Raises EInvalidOperation "Método Drop não definido" when turned on without OnDropFiles.
    void SetAccept(bool Value);

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    bool FAccept = false;
};

// The local files a drag carries: its "file:" URLs, or nothing when it carries anything else.
QStringList DroppedLocalFiles(const class QMimeData* Data);
