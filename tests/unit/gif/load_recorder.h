// Loads GIF bytes into an image while recording what the reader reports: its warnings, in order,
// and the message of the GIFException that ended the load, if any.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/stream.h"

struct LoadOutcome {
    std::vector<std::string> Warnings;
    std::string Error; // empty when the load succeeded
};

// Records every warning of Image from now on into Outcome.
inline void RecordWarnings(TGIFImage& Image, LoadOutcome& Outcome) {
    Image.OnModelWarning = [&Outcome](TObject*, TGIFReportLevel Level, const std::string& Message) {
        // Whoever reports while reading reports a warning, never information or an error.
        Outcome.Warnings.push_back(Level == rlWarning ? Message : "(wrong level) " + Message);
    };
}

inline LoadOutcome LoadGif(TGIFImage& Image, TStream& Stream) {
    LoadOutcome outcome;
    RecordWarnings(Image, outcome);
    try {
        Image.LoadFromStream(Stream);
    } catch (const GIFException& error) {
        outcome.Error = error.Message();
    }
    Image.OnModelWarning = nullptr;
    return outcome;
}

inline LoadOutcome LoadGif(TGIFImage& Image, const std::vector<uint8_t>& Bytes) {
    TConstMemoryStream stream(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    return LoadGif(Image, stream);
}

inline std::vector<uint8_t> FramePixels(const TGIFSubImage& Frame) {
    const uint8_t* pixels = Frame.PixelData();
    return pixels ? std::vector<uint8_t>(pixels, pixels + Frame.PixelDataSize())
                  : std::vector<uint8_t>{};
}
