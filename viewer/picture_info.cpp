/*
 * Formats what the window shows about a picture: file sizes in binary units with the locale's
 * decimals, the information text, and the texts of GIF comments decoded from raw bytes. Each
 * function is free-standing and keeps no state.
 */
#include "viewer/picture_info.h"

#include <QStringDecoder>

#include "gif/comment_extension.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"

namespace {

QString TwoDecimals(double Value, const QLocale& Locale) {
    return Locale.toString(Value, 'f', 2);
}

} // namespace

// Each unit is 1024 of the one below. For example, 2000 bytes is below mb, so 2000 / 1024 =
// 1.953... is shown as "1.95 KB" with the locale's decimal separator. A size below 1024 is printed
// as a plain integer.
QString FileSizeText(uint64_t Size, const QLocale& Locale) {
    constexpr uint64_t kb = 1024;
    constexpr uint64_t mb = kb * 1024;
    constexpr uint64_t gb = mb * 1024;
    if (Size < kb)
        return QStringLiteral("%1 Bytes").arg(Size);
    if (Size < mb)
        return TwoDecimals(static_cast<double>(Size) / kb, Locale) + QStringLiteral(" KB");
    if (Size < gb)
        return TwoDecimals(static_cast<double>(Size) / mb, Locale) + QStringLiteral(" MB");
    return TwoDecimals(static_cast<double>(Size) / gb, Locale) + QStringLiteral(" GB");
}

QString InformationText(const QString& KindName, int Width, int Height, std::optional<int> Depth,
                        uint64_t FileSize, const QDateTime& Created, const QLocale& Locale) {
    QStringList lines;
    // One pass: a "%2" in a translated kind name stays text.
    lines << QStringLiteral("%1 (%2 x %3) px")
                 .arg(KindName, QString::number(Width), QString::number(Height));
    if (Depth)
        lines << QStringLiteral("%1 bits").arg(*Depth);
    lines << FileSizeText(FileSize, Locale);
    lines << Locale.toString(Created.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 Locale.toString(Created.time(), QLocale::LongFormat);
    return lines.join(QStringLiteral("\r\n"));
}

QString CommentText(const std::string& Bytes) {
    // The whole byte string is decoded in one call, so hasError covers every invalid sequence in
    // it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    if (!utf8.hasError())
        return text;
    // Latin-1 maps each byte to one character, so this fallback cannot fail.
    return QString::fromLatin1(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}

QStringList GifComments(const TGIFImage& Image) {
    QStringList comments;
    const TGIFImageList& frames = Image.FrameList();
    for (int f = 0; f < frames.ItemCount(); ++f) {
        const TGIFExtensionList& extensions = frames.Frame(f).FrameExtensions();
        for (int e = 0; e < extensions.ItemCount(); ++e) {
            // Only comment extensions are kept; any other extension fails the cast and is skipped.
            const auto* comment =
                dynamic_cast<const TGIFCommentExtension*>(&extensions.Extension(e));
            if (comment == nullptr)
                continue;
            std::string bytes;
            // Lines are joined before decoding, so the choice between UTF-8 and Latin-1 is made
            // once for the whole comment, not line by line.
            for (const std::string& line : comment->CommentLines()) {
                if (!bytes.empty())
                    bytes += '\n';
                bytes += line;
            }
            const QString text = CommentText(bytes);
            // A comment made only of whitespace is dropped, but a kept comment keeps its own
            // spaces, since only the test trims it.
            if (!text.trimmed().isEmpty())
                comments << text;
        }
    }
    return comments;
}
