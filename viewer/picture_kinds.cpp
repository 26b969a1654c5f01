#include "viewer/picture_kinds.h"

#include <memory>
#include <mutex>

#include "gif/gif_kind.h"
#include "platform/clipboard_format.h"
#include "platform/picture.h"
#include "platform/pictures/bitmap_file.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/plugin_image.h"
#include "platform/pictures/webp_image.h"

namespace {

struct TPluginFormat {
    TPictureKind Kind;
    const char* Format;    // Qt's name of the format
    const char* Extension; // registered for it, the kind's own first
    const char* Description;
};

// Qt's plugins name each format after one extension; the aliases read the same format. MNG is
// left out: it is an animation format the window cannot play.
constexpr TPluginFormat PluginFormats[] = {
    {pkPng, "png", "png", "PNG Image"},
    {pkWebp, "webp", "webp", "WebP Image"},
    {pkTiff, "tiff", "tif", "TIFF Image"},
    {pkTiff, "tiff", "tiff", "TIFF Image"},
    {pkTga, "tga", "tga", "Targa Image"},
    {pkSvg, "svg", "svg", "SVG Drawing"},
    {pkSvg, "svgz", "svgz", "SVG Drawing (compressed)"},
    {pkNetpbm, "pbm", "pbm", "Portable Bitmap"},
    {pkNetpbm, "pgm", "pgm", "Portable Graymap"},
    {pkNetpbm, "ppm", "ppm", "Portable Pixmap"},
    // Qt's Netpbm reader takes each of the three by its header, whatever it is asked for.
    {pkNetpbm, "ppm", "pnm", "Portable Anymap"},
    {pkXpm, "xpm", "xpm", "X Pixmap"},
    {pkXbm, "xbm", "xbm", "X Bitmap"},
    {pkIcns, "icns", "icns", "Apple Icon Image"},
    {pkWbmp, "wbmp", "wbmp", "Wireless Bitmap"},
};

} // namespace

void RegisterPictureKinds() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterGIFKind();
        // Files load as TBitmapFile, so that short files fail as invalid pictures; a bitmap on
        // the clipboard is a plain TBitmap.
        TPicture::RegisterFileFormat("bmp", "Bitmaps", "TBitmap",
                                     [] { return std::make_unique<TBitmapFile>(); });
        TPicture::RegisterClipboardFormat(cfBitmap, "TBitmap",
                                          [] { return std::make_unique<TBitmap>(); });
        auto jpeg = [] { return std::make_unique<TJPEGImage>(); };
        TPicture::RegisterFileFormat("jpg", "JPEG Image File", "TJPEGImage", jpeg);
        TPicture::RegisterFileFormat("jpeg", "JPEG Image File", "TJPEGImage", jpeg);
        TPicture::RegisterFileFormat("ico", "Icons", "TIcon",
                                     [] { return std::make_unique<TIcon>(); });
        TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", "TMetafile", [] {
            auto metafile = std::make_unique<TMetafile>();
            metafile->SetEnhanced(true);
            return metafile;
        });
        TPicture::RegisterFileFormat("wmf", "Metafiles", "TMetafile", [] {
            auto metafile = std::make_unique<TMetafile>();
            metafile->SetEnhanced(false);
            return metafile;
        });
        for (const TPluginFormat& plugin : PluginFormats) {
            if (!TPluginImage::FormatAvailable(plugin.Format))
                continue;
            const std::string format = plugin.Format;
            // A WebP file may be an animation, which libwebp plays and Qt's plugin cannot step;
            // a still one is read by the plugin all the same.
            if (format == "webp") {
                TPicture::RegisterFileFormat(plugin.Extension, plugin.Description, "TPluginImage",
                                             [] { return std::make_unique<TWebPImage>(); });
                continue;
            }
            TPicture::RegisterFileFormat(
                plugin.Extension, plugin.Description, "TPluginImage",
                [format] { return std::make_unique<TPluginImage>(format); });
        }
    });
}

std::vector<std::string> KindFileExtensions(TPictureKind Kind) {
    std::vector<std::string> extensions;
    const auto add = [&](const std::string& Extension) {
        if (TPicture::SupportsExtension(Extension))
            extensions.push_back(Extension);
    };
    switch (Kind) {
    case pkEmpty:
    case pkUnknown:
        break;
    case pkJpeg:
        add("jpg");
        add("jpeg");
        break;
    default:
        if (Kind < pkPng) {
            add(KindExtensions[Kind]);
            break;
        }
        for (const TPluginFormat& plugin : PluginFormats)
            if (plugin.Kind == Kind &&
                TPicture::FileFormatClassName(plugin.Extension) == "TPluginImage")
                extensions.push_back(plugin.Extension);
        break;
    }
    return extensions;
}

TPictureKind PluginImageKind(const std::string& Format) {
    for (const TPluginFormat& plugin : PluginFormats)
        if (Format == plugin.Format)
            return plugin.Kind;
    return pkUnknown;
}
