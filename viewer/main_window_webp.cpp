// An animated WebP's playback as the window follows it: the frame counter, and the pause after
// the last frame when Continuous is off, as a GIF's painter events drive them.
#include "viewer/main_window.h"
#include "viewer/picture_document.h"
#include "widgets/tag_action.h"

void TformPelo::WebPFrameShown(int Index) {
    if (FDestroying)
        return;
    ShowFrameCounter(Index + 1);
    if (Playing() && Index + 1 == FDocument->FrameCount() && !PrefLoop())
        actionPause->trigger();
}
