// The picture kinds the viewer shows beside GIF: JPEG, bitmap, icon, enhanced metafile and
// metafile, registered with TPicture by file extension.
#pragma once

// Registers "jpg", "jpeg" (TJPEGImage), "bmp" (TBitmap, as TBitmapFile), "ico" (TIcon),
// "emf" and "wmf" (TMetafile). Safe to call more than once: later calls change nothing.
void RegisterPictureKinds();
