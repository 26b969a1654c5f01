// What the main window says about a picture: its kind, the text of its file size, the
// information text of its tooltip and the comments of a GIF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

class TGIFImage;

enum TPictureKind {
    pkEmpty = 0,
    pkUnknown = 1,
    pkAnimatedGif = 2,
    pkGif = 3,
    pkJpeg = 4,
    pkBitmap = 5,
    pkIcon = 6,
    pkEnhancedMetafile = 7,
    pkMetafile = 8,
    // The still pictures Qt's image plugins read (TPluginImage), one kind a format.
    pkPng = 9,
    pkWebp = 10,
    pkTiff = 11,
    pkTga = 12,
    pkSvg = 13,
    pkNetpbm = 14,
    pkXpm = 15,
    pkXbm = 16,
    pkIcns = 17,
    pkWbmp = 18,
};
inline constexpr int PictureKindCount = 19;

// The file extension of each kind (never changed at run time); empty for the first two.
inline constexpr std::array<const char*, PictureKindCount> KindExtensions = {
    "",     "",    "gif", "gif", "jpg", "bmp", "ico", "emf",  "wmf", "png",
    "webp", "tif", "tga", "svg", "pbm", "xpm", "xbm", "icns", "wbmp"};

// "1023 Bytes", "1.95 KB", "1.00 MB", "2.00 GB": the whole size is used, also beyond 4 GiB.
QString FileSizeText(uint64_t Size, const QLocale& Locale);

// The lines of the information text, joined by CR LF: the kind and pixel size, the colour depth
// when it is known, the file size and the creation time.
QString InformationText(const QString& KindName, int Width, int Height, std::optional<int> Depth,
                        uint64_t FileSize, const QDateTime& Created, const QLocale& Locale);

// The text of a comment's bytes: UTF-8 when they are valid UTF-8, else Latin-1.
QString CommentText(const std::string& Bytes);

// Every non-blank comment of the image in frame order, each as one text (its sub-blocks joined by
// line breaks).
QStringList GifComments(const TGIFImage& Image);
