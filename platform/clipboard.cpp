/*
 * Connects the program's numbered clipboard formats to Qt's clipboard, which works in MIME types.
 * The setters check the format's MIME type and hand a block to Place. Place adds it to the
 * session's pending TLazyMimeData, which Close puts on the clipboard when the outermost session
 * ends, or else replaces the clipboard's content at once. Bitmap blocks go out as PNG, and images
 * that are read back become bitmap blocks again.
 */
#include "platform/clipboard.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include "platform/bitmap.h"
#include "platform/clipboard_mime_data.h"
#include "platform/exceptions.h"

namespace {

const char* const PngMimeType = "image/png";

// Named formats the system knows, with the MIME types they travel under.
struct TNamedFormat {
    const char* Name;
    const char* MimeType;
};
// MimeType compares these names with a lower-cased registered name, so an entry only matches if
// its name is written in lower case.
constexpr TNamedFormat NamedFormats[] = {
    {"gif image", "image/gif"},
};

// The clipboard, when this thread may use it.
QClipboard* SystemClipboard() {
    // qobject_cast yields null under a plain QCoreApplication, so a console process gets no
    // clipboard and never calls QGuiApplication::clipboard.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    return QGuiApplication::clipboard();
}

QByteArray ToByteArray(const TClipboardData& Data) {
    return QByteArray(reinterpret_cast<const char*>(Data.data()),
                      static_cast<qsizetype>(Data.size()));
}

TClipboardData FromByteArray(const QByteArray& Bytes) {
    const auto* begin = reinterpret_cast<const uint8_t*>(Bytes.constData());
    return TClipboardData(begin, begin + Bytes.size());
}

// Qt's PNG writer maps quality to the deflate level: 80 gives level 1, which wrote an 8000 x 8000
// photograph six times faster than the default level (7 s instead of 43 s) for a file a fifth
// larger; a paste should not wait for the last few percent.
constexpr int PngQuality = 80;

// Picture as PNG; empty when it cannot be written.
QByteArray EncodePng(const QImage& Picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty result means the picture could not be written; SetData refuses it, and a lazy block
    // then gives the client nothing.
    if (Picture.isNull() || !Picture.save(&buffer, "PNG", PngQuality))
        return {};
    return png;
}

// The device-independent image of the bitmap format as PNG; empty when it is not a valid image.
QByteArray BitmapBlockToPng(const TClipboardData& Data) {
    // A damaged block throws, and a valid one may still give an empty bitmap; both cases end as an
    // empty array.
    TBitmap bitmap;
    try {
        bitmap.LoadFromClipboardFormat(cfBitmap, Data, nullptr);
    } catch (const Exception&) {
        return {};
    }
    return bitmap.Empty() ? QByteArray() : EncodePng(bitmap.Image());
}

// An image as the bitmap format's block: palettised images keep their indices and colours,
// others become 24-bit images, or 32-bit ones when they carry alpha.
TClipboardData ImageToBitmapBlock(const QImage& Image) {
    TBitmap bitmap;
    if (Image.format() == QImage::Format_Indexed8) {
        bitmap.SetImage(Image, pf8bit, CreatePaletteFromColors(Image.colorTable()));
    } else if (Image.format() == QImage::Format_Mono) {
        bitmap.SetImage(Image, pf1bit, CreatePaletteFromColors(Image.colorTable()));
    } else if (Image.hasAlphaChannel()) {
        bitmap.SetImage(Image.convertToFormat(QImage::Format_ARGB32), pf32bit, nullptr);
    } else {
        bitmap.SetImage(Image.convertToFormat(QImage::Format_BGR888), pf24bit, nullptr);
    }
    return bitmap.SaveToDIB();
}

} // namespace

TClipboard::TClipboard() = default;

TClipboard::~TClipboard() = default;

// cfBitmap is predefined and so has no registered name, which is why it is checked first. An
// unregistered or unlisted format gets an empty type, and every setter and getter treats that as a
// refusal.
std::string TClipboard::MimeType(TClipboardFormat Format) {
    if (Format == cfBitmap)
        return PngMimeType;
    const QString name = QString::fromStdString(ClipboardFormatName(Format)).toLower();
    if (name.isEmpty())
        return {};
    for (const TNamedFormat& named : NamedFormats)
        if (name == QLatin1String(named.Name))
            return named.MimeType;
    return {};
}

void TClipboard::Open() {
    ++openCount_;
}

void TClipboard::Close() {
    // The zero check keeps an unmatched Close, or one after Abandon, from making the count
    // negative; only the Close that brings the count to zero carries on.
    if (openCount_ == 0 || --openCount_ > 0)
        return;
    std::unique_ptr<TLazyMimeData> gathered = std::move(pending_);
    QClipboard* clipboard = SystemClipboard();
    if (gathered && clipboard)
        clipboard->setMimeData(gathered.release()); // the clipboard takes it over
}

// This works even inside a session: the live clipboard is empty at once, and the new content
// arrives only at the outermost Close.
void TClipboard::Clear() {
    pending_.reset();
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->clear();
}

void TClipboard::Abandon() {
    pending_.reset();
    openCount_ = 0;
}

// Inside a session every block gathers in one pending_ object, where a second offer of the same
// MIME type replaces the first. Outside a session each call replaces the whole clipboard content,
// so two calls leave only the second block.
bool TClipboard::Place(TClipboardFormat Format, const std::function<void(TLazyMimeData&)>& Add) {
    QClipboard* clipboard = SystemClipboard();
    if (!clipboard || MimeType(Format).empty())
        return false;
    if (IsOpen()) {
        if (!pending_)
            pending_ = std::make_unique<TLazyMimeData>();
        Add(*pending_);
        return true;
    }
    auto content = std::make_unique<TLazyMimeData>();
    Add(*content);
    clipboard->setMimeData(content.release());
    return true;
}

bool TClipboard::SetData(TClipboardFormat Format, const TClipboardData& Data) {
    if (!SystemClipboard() || MimeType(Format).empty())
        return false;
    // A bitmap block is encoded to PNG here rather than later, so a damaged block, or empty Data
    // in any format, is refused now.
    const QByteArray bytes = Format == cfBitmap ? BitmapBlockToPng(Data) : ToByteArray(Data);
    if (bytes.isEmpty())
        return false;
    const QString type = QString::fromStdString(MimeType(Format));
    return Place(Format, [&](TLazyMimeData& Content) { Content.OfferBytes(type, bytes); });
}

// Produce runs at most once, on the first request. An empty or damaged block cannot be refused
// here, because nothing has been made yet, and the client then gets no data.
bool TClipboard::SetDataLater(TClipboardFormat Format, std::function<TClipboardData()> Produce) {
    const QString type = QString::fromStdString(MimeType(Format));
    return Place(Format, [&](TLazyMimeData& Content) {
        Content.Offer(type, [Format, produce = std::move(Produce)] {
            const TClipboardData data = produce();
            return Format == cfBitmap ? BitmapBlockToPng(data) : ToByteArray(data);
        });
    });
}

void TClipboard::CheckPictureSize(int Width, int Height) {
    // The product is taken in 64 bits. 50000 x 50000 is 2.5e9, which is beyond int and above the
    // limit of 536870912, so it throws; 16384 x 16384 (268435456) passes.
    if (int64_t{Width} * Height <= ClipboardPicturePixelLimit)
        return;
    throw EInvalidGraphicOperation(QStringLiteral("The picture (%1 x %2 px) is too large to copy "
                                                  "to the clipboard as PNG")
                                       .arg(Width)
                                       .arg(Height)
                                       .toStdString());
}

bool TClipboard::SetPicture(const QImage& Picture) {
    CheckPictureSize(Picture.width(), Picture.height());
    if (Picture.isNull())
        return false;
    return Place(cfBitmap, [&](TLazyMimeData& Content) {
        Content.Offer(QLatin1String(PngMimeType),
                      [snapshot = Picture] { return EncodePng(snapshot); });
    });
}

std::optional<TClipboardData> TClipboard::GetData(TClipboardFormat Format) const {
    QClipboard* clipboard = SystemClipboard();
    const std::string mimeType = MimeType(Format);
    if (!clipboard || mimeType.empty())
        return std::nullopt;
    const QMimeData* content = clipboard->mimeData();
    if (!content)
        return std::nullopt;
    if (Format == cfBitmap) {
        QImage image;
        if (content->hasFormat(PngMimeType))
            image = QImage::fromData(content->data(PngMimeType), "PNG");
        else if (content->hasImage())
            image = qvariant_cast<QImage>(content->imageData());
        if (image.isNull())
            return std::nullopt;
        return ImageToBitmapBlock(image);
    }
    const QString type = QString::fromStdString(mimeType);
    if (!content->hasFormat(type))
        return std::nullopt;
    return FromByteArray(content->data(type));
}

// This does not decode anything, so it can report an image that GetData then returns as nullopt.
bool TClipboard::HasFormat(TClipboardFormat Format) const {
    QClipboard* clipboard = SystemClipboard();
    const std::string mimeType = MimeType(Format);
    if (!clipboard || mimeType.empty())
        return false;
    const QMimeData* content = clipboard->mimeData();
    if (!content)
        return false;
    if (Format == cfBitmap && content->hasImage())
        return true;
    return content->hasFormat(QString::fromStdString(mimeType));
}

void TClipboard::Assign(TGraphic& Graphic) {
    // Clear empties the live clipboard at once. On any exception the gathered blocks are dropped
    // before Close, so nothing is placed, the clipboard stays empty and the exception is rethrown.
    Open();
    try {
        Clear();
        TClipboardFormat format = 0;
        TClipboardData data;
        TPaletteHandle palette;
        Graphic.SaveToClipboardFormat(format, data, palette);
        // The colours travel inside the image; the palette is not offered separately.
        if (!data.empty() && !SetData(format, data))
            throw EInvalidGraphic("Failed to place the picture on the clipboard");
    } catch (...) {
        pending_.reset();
        Close();
        throw;
    }
    Close();
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}
