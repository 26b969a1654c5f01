// Every picture kind the program knows, registered with TPicture in one place: GIF and the kinds
// beside it. Each program that loads pictures through TPicture (the viewer, its tests) calls this
// once at its start; nothing registers itself.
#pragma once

// Registers "gif" (TGIFImage), "bmp" (TBitmap, as TBitmapFile), "jpg" and "jpeg" (TJPEGImage),
// "ico" (TIcon), "emf" and "wmf" (TMetafile), and the clipboard formats "GIF Image" (TGIFImage)
// and the bitmap (TBitmap). Safe to call more than once: later calls change nothing.
void RegisterPictureKinds();
