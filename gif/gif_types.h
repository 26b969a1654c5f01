// Small value types shared across the GIF library.
#pragma once

#include <cstdint>

enum TGIFRevision : uint8_t { revNone = 0, rev87a = 1, rev89a = 2 };

enum TGIFReportLevel : uint8_t { rlInformation = 0, rlWarning = 1, rlError = 2 };

// Disposal methods of a graphic control extension; 4 to 7 are reserved and stay plain numbers.
enum TGIFDisposal : uint8_t {
    dispUnspecified = 0,
    dispKeep = 1,
    dispRestoreBackground = 2,
    dispRestorePrevious = 3,
};
