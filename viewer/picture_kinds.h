// Every picture kind the program knows, registered with TPicture in one place: GIF and the kinds
// beside it. Each program that loads pictures through TPicture (the viewer, its tests) calls this
// once at its start; nothing registers itself.
#pragma once

#include <string>
#include <vector>

#include "viewer/picture_info.h"

// Registers "gif" (TGIFImage), "bmp" (TBitmap, as TBitmapFile), "jpg" and "jpeg" (TJPEGImage),
// "ico" (TIcon), "emf" and "wmf" (TMetafile), the still formats of Qt's image plugins that are
// installed (TPluginImage: "png", "webp", "tif", "tiff", "tga", "svg", "svgz", "pbm", "pgm", "ppm",
// "pnm", "xpm", "xbm", "icns", "wbmp"), and the clipboard formats "GIF Image" (TGIFImage) and the
// bitmap (TBitmap). Safe to call more than once: later calls change nothing.
void RegisterPictureKinds();

// The registered extensions of Kind, its own (KindExtensions) first; none for a kind whose
// reader is not installed, and for pkEmpty and pkUnknown.
std::vector<std::string> KindFileExtensions(TPictureKind Kind);

// The kind of a TPluginImage of Format ("png", "svgz", ...); pkUnknown for a format of none.
TPictureKind PluginImageKind(const std::string& Format);
