// GIF as a picture kind: the "gif" extension and the "GIF Image" clipboard format belong to
// TGIFImage once registered.
#pragma once

// Registers "gif" (TGIFImage, "GIF Image") with TPicture and the "GIF Image" clipboard format,
// which GIFClipboardFormat then holds. Safe to call more than once: later calls change nothing.
void RegisterGIFKind();
