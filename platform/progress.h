// Progress notification of long graphic operations (loading, saving, copying, rendering...).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TObject;

enum TProgressStage : uint8_t { psStarting = 0, psRunning = 1, psEnding = 2 };

// Width and Height are Right minus Left and Bottom minus Top, so they go negative when the edges
// are reversed.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // Zero and negative sizes both count as empty: {0, 0, 0, 5} is empty.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

using TProgressEvent =
    std::function<void(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                       const TRect& R, const std::string& Msg)>;
