// TClipboard: the system clipboard, reached through the GUI application's clipboard. Blocks are
// exchanged under MIME types: the bitmap format travels as image/png (the block itself is a
// device-independent image, see cfBitmap) and a format registered as "GIF Image" as image/gif.
// Formats without a MIME type cannot be placed on the clipboard.
//
// Blocks set between Open and the matching Close are gathered and replace the clipboard's content
// together when the session ends, so that one copy offers several formats. A block set outside a
// session replaces the content on its own. Only the GUI application's thread may use it, and only
// while a GUI application exists; otherwise nothing can be placed and nothing is found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard_format.h"

class QMimeData;
class TGraphic;

class TClipboard {
public:
    TClipboard();
    ~TClipboard();
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Sessions nest; the outermost Close puts what was gathered on the clipboard.
    void Open();
    void Close();
    bool IsOpen() const { return openCount_ > 0; }
    // Empties the clipboard and what the session has gathered so far.
    void Clear();

    // Places Data under Format. False when the clipboard refuses it: no GUI application, another
    // thread, or a format without a MIME type.
    bool SetData(TClipboardFormat Format, const TClipboardData& Data);
    // The clipboard's block of Format; nullopt when it holds none (or cannot be read).
    std::optional<TClipboardData> GetData(TClipboardFormat Format) const;
    bool HasFormat(TClipboardFormat Format) const;

    // Copies a picture: in a session of its own, the picture fills a block of its format (and
    // may place further formats itself), which is placed next to them.
    void Assign(TGraphic& Graphic);

    // The MIME type a format travels under; empty when it has none.
    static std::string MimeType(TClipboardFormat Format);

private:
    int openCount_ = 0;
    QMimeData* pending_ = nullptr;
};

// The process's clipboard.
TClipboard& Clipboard();
