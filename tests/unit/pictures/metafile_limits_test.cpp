// A metafile helper that misbehaves (spins, sleeps, allocates without end, floods its output or
// crashes) ends in the invalid-graphic error within the time limit, and the viewer's process
// goes on. The helper built for these tests misbehaves when PELO_METAFILE_TEST says how; the
// installed helper has no such switch.
#include <gtest/gtest.h>

#include <chrono>

#include "picture_files.h"
#include "platform/exceptions.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_converter.h"
#include "platform/stream.h"

namespace {

class MetafileLimitsTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SetMetafileHelper(PELO_METAFILE_HOOKS_HELPER);
        qputenv("PELO_METAFILE_TEST", GetParam());
    }
    void TearDown() override {
        qunsetenv("PELO_METAFILE_TEST");
        SetMetafileHelper(PELO_METAFILE_HELPER);
    }
};

TEST_P(MetafileLimitsTest, MisbehavingConverterFailsTheLoadInTime) {
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(metafile.LoadFromStream(stream), EInvalidGraphic);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(MetafileTimeLimitMs + 1000));
    EXPECT_TRUE(metafile.Empty());
    // The memory cap, not the clock, ends the allocating child: it fails well before the time
    // limit.
    if (std::string(GetParam()) == "allocate") {
        EXPECT_LT(elapsed, std::chrono::milliseconds(MetafileTimeLimitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Hooks, MetafileLimitsTest,
                         testing::Values("spin", "sleep", "allocate", "flood", "crash"),
                         [](const auto& info) { return std::string(info.param); });

TEST(MetafileHelperTest, HookedHelperConvertsNormallyWithoutTheSwitch) {
    SetMetafileHelper(PELO_METAFILE_HOOKS_HELPER);
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_NO_THROW(metafile.LoadFromStream(stream));
    EXPECT_EQ(metafile.Width(), 100);
    SetMetafileHelper(PELO_METAFILE_HELPER);
}

TEST(MetafileHelperTest, MissingHelperIsAnInvalidGraphicError) {
    SetMetafileHelper("/nonexistent/pelo-metafile");
    TMemoryStream stream(MakeEnhancedMetafile());
    TMetafile metafile;
    EXPECT_THROW(metafile.LoadFromStream(stream), EInvalidGraphic);
    SetMetafileHelper(PELO_METAFILE_HELPER);
}

} // namespace
