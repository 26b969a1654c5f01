// Fuzz target: what loads is written with the LZW and with the run-length encoder, and each
// output must load again, without warnings, to the same frames. (Its bytes need not be the same
// when written again: tables of frames without pixels, which are not written, still count for the
// colour resolution and the code size of frames without a local table.)
// The writer may refuse only what it documents: an image without frames, and a pixel index
// outside the table it encodes with.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/written_image.h"

namespace {

// Writes Image; empty when the writer refused it for a reason gif/codec/gif_encoder.h (an index
// outside its table) or gif/header.cpp (an image without frames has no revision) gives.
std::vector<uint8_t> Write(TGIFImage& Image) {
    TMemoryStream stream;
    try {
        Image.SaveToStream(stream);
    } catch (const GIFException& error) {
        const std::string& message = error.Message();
        if (message == GIFMessages::UnsupportedVersion) {
            Require(Image.Revision() == revNone, "only an image without frames has no revision");
            return {};
        }
        Require(message == GIFMessages::ColorNotInTable, "the writer fails only as documented");
        Require(HoldsIndexOutsideItsTable(Image), "an index outside its table made it fail");
        return {};
    }
    Require(!HoldsIndexOutsideItsTable(Image), "an index outside its table was written");
    Require(!stream.Bytes().empty(), "a written image has bytes");
    return stream.TakeBytes();
}

void CheckRoundTrip(TGIFImage& Image, uint8_t CompressionKind) {
    Image.SetCompressionKind(CompressionKind);
    const std::vector<uint8_t> bytes = Write(Image);
    if (bytes.empty())
        return;
    const TWrittenImage expected = WhatTheWriterMustWrite(Image);

    TGIFImage again;
    int warnings = 0;
    again.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string&) {
        ++warnings;
    };
    TConstMemoryStream input(bytes);
    try {
        again.LoadFromStream(input);
    } catch (const Exception&) {
        Require(false, "what the writer wrote loads again");
    }
    Require(warnings == 0, "what the writer wrote loads without warnings");
    Require(input.Position() == input.Size(), "the trailer ends the written file");
    if (again.Empty()) {
        // Only frames without pixels or extensions were written: nothing of them is in a file.
        Require(expected.Frames.empty() && expected.TrailingExtensions.empty(),
                "a file without frames was written only for an image that shows nothing");
        return;
    }
    // Frames that are not written may have asked for 89a; what is written must not ask for more
    // than the signature says.
    Require(again.Revision() != rev89a || bytes[4] == '9', "content of 89a is written as 89a");
    const std::string difference = WhereWrittenImagesDiffer(expected, WhatOurReaderRead(again));
    if (!difference.empty())
        std::fprintf(stderr, "==pelo-fuzz== written with kind %d, read back: %s differs\n",
                     CompressionKind, difference.c_str());
    Require(difference.empty(), "the reloaded image holds the same frames");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitializeFuzzTarget(WorkPixelLimit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TGIFImage image;
    if (!LoadFuzzInput(image, Data, Size))
        return 0;
    CheckRoundTrip(image, 0); // LZW
    CheckRoundTrip(image, 1); // run-length
    return 0;
}
