// The icon, JPEG and metafile kinds keep their file's bytes: saving writes back exactly what was
// loaded, an assigned copy saves the same file, and a failed load keeps the file held before.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "picture_files.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg_image.h"
#include "platform/pictures/metafile.h"
#include "platform/stream.h"

namespace {

struct TRawBytesCase {
    const char* Name;
    std::function<TBytes()> Make;
    std::function<std::unique_ptr<TGraphic>()> Create;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const TRawBytesCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const std::vector<TRawBytesCase>& RawBytesCases() {
    static const std::vector<TRawBytesCase> cases = {
        {"Icon", MakeIcon, [] { return std::make_unique<TIcon>(); }},
        {"Jpeg", [] { return MakeJpeg(24, 16, false); },
         [] { return std::make_unique<TJPEGImage>(); }},
        {"JpegGrey", [] { return MakeJpeg(24, 16, true); },
         [] { return std::make_unique<TJPEGImage>(); }},
        {"EnhancedMetafile", MakeEnhancedMetafile, [] { return std::make_unique<TMetafile>(); }},
        {"PlaceableMetafile", [] { return MakeMetafile(true); },
         [] { return std::make_unique<TMetafile>(); }},
    };
    return cases;
}

TBytes Saved(TGraphic& Graphic) {
    TMemoryStream stream;
    Graphic.SaveToStream(stream);
    return stream.Bytes();
}

// Loads File from a stream where it follows other bytes, as in a container, with the stream
// positioned at its start.
void LoadAfterPrefix(TGraphic& Graphic, const TBytes& File) {
    TBytes bytes = {'h', 'e', 'a', 'd'};
    bytes.insert(bytes.end(), File.begin(), File.end());
    TMemoryStream stream(bytes);
    stream.SetPosition(4);
    Graphic.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
}

std::unique_ptr<TBitmap> DrawOnWhite(TGraphic& Graphic) {
    auto bitmap = std::make_unique<TBitmap>(Graphic.Width(), Graphic.Height(), pf32bit);
    bitmap->Canvas().Brush().Color = clWhite;
    bitmap->Canvas().FillRect({0, 0, Graphic.Width(), Graphic.Height()});
    bitmap->Canvas().Draw(0, 0, Graphic);
    return bitmap;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height())
        return false;
    for (int y = 0; y < A.Height(); ++y)
        for (int x = 0; x < A.Width(); ++x)
            if (A.PixelColor(x, y) != B.PixelColor(x, y))
                return false;
    return true;
}

class RawBytesTest : public testing::TestWithParam<TRawBytesCase> {};

TEST_P(RawBytesTest, SaveWritesBackExactlyTheBytesLoaded) {
    const TBytes file = GetParam().Make();
    auto graphic = GetParam().Create();
    int changes = 0;
    graphic->OnChange = [&changes](TObject*) { ++changes; };
    LoadAfterPrefix(*graphic, file);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(graphic->Empty());
    EXPECT_EQ(Saved(*graphic), file);
    // Saving changes nothing: a second save writes the same bytes.
    EXPECT_EQ(Saved(*graphic), file);
}

TEST_P(RawBytesTest, AssignCopiesTheBytesAndThePicture) {
    const TBytes file = GetParam().Make();
    auto original = GetParam().Create();
    LoadAfterPrefix(*original, file);

    auto copy = GetParam().Create();
    int changes = 0;
    copy->OnChange = [&changes](TObject*) { ++changes; };
    copy->Assign(*original);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(copy->ClassName(), original->ClassName());
    EXPECT_EQ(copy->Width(), original->Width());
    EXPECT_EQ(copy->Height(), original->Height());
    EXPECT_EQ(Saved(*copy), file);
    EXPECT_TRUE(SamePixels(*DrawOnWhite(*copy), *DrawOnWhite(*original)));

    // Assigning a picture to itself is no change.
    changes = 0;
    copy->Assign(*copy);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Saved(*copy), file);
}

TEST_P(RawBytesTest, AFailedLoadOrAssignKeepsTheBytesHeldBefore) {
    const TBytes file = GetParam().Make();
    auto graphic = GetParam().Create();
    LoadAfterPrefix(*graphic, file);
    const int width = graphic->Width();

    TMemoryStream garbage(TBytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    EXPECT_THROW(graphic->LoadFromStream(garbage), EInvalidGraphic);
    TMemoryStream nothing;
    EXPECT_THROW(graphic->LoadFromStream(nothing), EInvalidGraphic);
    EXPECT_EQ(Saved(*graphic), file);
    EXPECT_EQ(graphic->Width(), width);

    // Another kind of picture does not assign to this one.
    TBitmap bitmap(4, 4, pf24bit);
    EXPECT_THROW(graphic->Assign(bitmap), EConvertError);
    EXPECT_EQ(Saved(*graphic), file);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RawBytesTest, testing::ValuesIn(RawBytesCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
