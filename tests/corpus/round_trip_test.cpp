// Every GIF of the shared corpus loaded by our reader, written by our writer with each encoder and
// read back by giflib and by our reader: both must find what the writer must write for the model
// (tests/support/written_image.h), giflib without the extensions it drops.
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "gif/gif_exception.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"
#include "tests/corpus/corpus_files.h"
#include "tests/support/giflib_view.h"
#include "tests/support/giflib_written_image.h"
#include "tests/support/written_image.h"
#include "tests/support/written_tables.h"

namespace {

using RoundTripParam = std::tuple<std::string, int>;

// Each corpus file runs twice, as CorpusFiles() × {0, 1} below, so kind 1 is named _RLE and kind 0
// _LZW, giving two tests per file.
std::string TestName(const testing::TestParamInfo<RoundTripParam>& Info) {
    return CorpusTestName(std::get<0>(Info.param)) +
           (std::get<1>(Info.param) == 1 ? "_RLE" : "_LZW");
}

class CorpusRoundTrip : public testing::TestWithParam<RoundTripParam> {};

} // namespace

// The flow is load, pick the encoder, write, then read the same bytes back twice. The model is
// built from the loaded image only after the encoder is set, and before either read.
TEST_P(CorpusRoundTrip, GiflibAndOurReaderFindWhatTheModelHeld) {
    const auto& [file, compression] = GetParam();
    // An empty file name is taken to mean the corpus folder held no GIFs, so the test is skipped
    // rather than failed.
    if (file.empty())
        GTEST_SKIP() << "no .gif files found under " << PELO_CORPUS_DIR
                     << "; put the shared corpus there to run these tests";

    TGIFImage image;
    try {
        image.LoadFromFile(CorpusPath(file));
    } catch (const Exception& error) {
        // Only what the writer gets from our reader can be checked, so a file the reader refuses
        // is skipped, not failed.
        GTEST_SKIP() << "our reader refuses it (" << error.Message() << "): nothing to write";
    }
    image.SetCompressionKind(static_cast<uint8_t>(compression));

    TMemoryStream stream;
    // An image with a pixel index outside its table must be refused with exactly this message, and
    // then there is nothing to read back.
    if (HoldsIndexOutsideItsTable(image)) {
        try {
            image.SaveToStream(stream);
            FAIL() << "a pixel index outside its table was written";
        } catch (const GIFException& error) {
            EXPECT_EQ(error.Message(), "Color not in color table");
        }
        return;
    }
    image.SaveToStream(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    const TWrittenImage expected = WhatTheWriterMustWrite(image);

    {
        SCOPED_TRACE("giflib");
        // ASSERT stops this block when giflib reports an error, since comparing what it read would
        // be meaningless.
        const GiflibImage theirs = ReadWithGiflib(bytes);
        ASSERT_EQ(theirs.Error, "");
        EXPECT_EQ(WhereWrittenImagesDiffer(AsGiflibKeepsIt(expected), WhatGiflibRead(theirs)), "");
    }
    {
        SCOPED_TRACE("our reader");
        TGIFImage again;
        std::string warnings;
        // The warnings are gathered into one string, so a failing expectation shows each message
        // rather than just a count.
        again.OnModelWarning = [&warnings](TObject*, TGIFReportLevel, const std::string& Message) {
            warnings += Message + "; ";
        };
        TConstMemoryStream input(bytes);
        again.LoadFromStream(input);
        EXPECT_EQ(warnings, "");
        // The read must stop at the trailer with no bytes left over.
        EXPECT_EQ(input.Position(), input.Size()) << "the trailer ends the file";
        EXPECT_EQ(again.Revision(), image.Revision());
        EXPECT_EQ(again.FileHeader().ScreenRecord().Packed,
                  image.FileHeader().ScreenRecord().Packed);
        EXPECT_EQ(WhereWrittenImagesDiffer(expected, WhatOurReaderRead(again)), "");
    }
}

// Combine gives every corpus file with kind 0 and kind 1, and TestName names each pair.
INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         testing::Combine(testing::ValuesIn(CorpusFiles()), testing::Values(0, 1)),
                         TestName);
