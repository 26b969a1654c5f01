// TClipboard: the system clipboard, reached through the GUI application's clipboard. Blocks are
// exchanged under MIME types: the bitmap format travels as image/png (the block itself is a
// device-independent image, see cfBitmap) and a format registered as "GIF Image" as image/gif.
// Formats without a MIME type cannot be placed on the clipboard.
//
// A picture placed with SetPicture and blocks placed with SetDataLater are kept as the caller hands
// them over and encoded only when a client asks for them (see TLazyMimeData), so that copying even
// a very large picture returns at once.
//
// Blocks set between Open and the matching Close are gathered and replace the clipboard's content
// together when the session ends, so that one copy offers several formats. A block set outside a
// session replaces the content on its own. Only the GUI application's thread may use it, and only
// while a GUI application exists; otherwise nothing can be placed and nothing is found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard_format.h"

class QImage;
class TGraphic;
class TLazyMimeData;

// The most pixels a picture offered as PNG may have: 2^29, whose 32-bit pixels fill the largest
// bitmap this program makes (MaxBitmapBytes). Encoding and pasting work on such pixels; a larger
// picture is refused when copied rather than failing later, unseen, when a program asks for it.
inline constexpr int64_t ClipboardPicturePixelLimit = int64_t{1} << 29;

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
    // Ends every session without placing what they gathered: a copy that failed half-way leaves
    // the clipboard as it was.
    void Abandon();

    // Places Data under Format. False when the clipboard refuses it: no GUI application, another
    // thread, or a format without a MIME type.
    bool SetData(TClipboardFormat Format, const TClipboardData& Data);
    // Places the block of Format that Produce makes when a client first asks for it; Produce must
    // hold what it encodes as it is now. False when the clipboard refuses it, as SetData.
    bool SetDataLater(TClipboardFormat Format, std::function<TClipboardData()> Produce);
    // Places Picture as the bitmap format (image/png), encoded when a client first asks for it.
    // The image is kept as it is now: a QImage shares its pixels until one side changes them, so
    // the caller's later drawing does not reach the clipboard. Raises EInvalidGraphicOperation for
    // a picture beyond ClipboardPicturePixelLimit; false when the clipboard refuses it.
    bool SetPicture(const QImage& Picture);
    // Raises EInvalidGraphicOperation, saying so, when a picture of Width x Height pixels is too
    // large to offer as PNG.
    static void CheckPictureSize(int Width, int Height);
    // The clipboard's block of Format; nullopt when it holds none (or cannot be read).
    std::optional<TClipboardData> GetData(TClipboardFormat Format) const;
    bool HasFormat(TClipboardFormat Format) const;

    // Copies a picture: in a session of its own, the picture fills a block of its format (and
    // may place further formats itself), which is placed next to them.
    void Assign(TGraphic& Graphic);

    // The MIME type a format travels under; empty when it has none.
    static std::string MimeType(TClipboardFormat Format);

private:
    // Adds the block to the session's content, or replaces the clipboard's content with it.
    bool Place(TClipboardFormat Format, const std::function<void(TLazyMimeData&)>& Add);

    int openCount_ = 0;
    std::unique_ptr<TLazyMimeData> pending_;
};

// The process's clipboard.
TClipboard& Clipboard();
