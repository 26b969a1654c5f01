#include "viewer/progressive_decode.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "gif/gif_image.h"
#include "gif/image_list.h"
#include "gif/scoped_value.h"
#include "gif/sub_image.h"
#include "platform/picture.h"

namespace {

std::mutex HookLock;
TProgressiveDecode::TFrameHook FrameHook;

void CallFrameHook(int Frames) {
    TProgressiveDecode::TFrameHook hook;
    {
        const std::lock_guard guard(HookLock);
        hook = FrameHook;
    }
    if (hook)
        hook(Frames);
}

// Below this share of the file read after the first frame, more than the trailer follows it:
// an animation, whose first frame is worth showing before the rest is read.
constexpr uint8_t MorePercent = 95;

std::mutex PrefetchLock;
std::string PrefetchFileName;
std::shared_ptr<TProgressiveDecode> PrefetchDecode;

// The program is started with a name as typed, a load is given the full path: both as one.
std::string SamePathKey(const std::string& FileName) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(FileName, error);
    return error ? FileName : full.string();
}

} // namespace

TProgressiveDecode::TProgressiveDecode() = default;
TProgressiveDecode::~TProgressiveDecode() = default;

void TProgressiveDecode::Progress(TObject* Sender, uint8_t PercentDone) {
    const auto* list = dynamic_cast<const TGIFImageList*>(Sender);
    if (list == nullptr || copying_ || list->OwnerImage() == nullptr)
        return;
    const int frames = list->ItemCount();
    bool makeFirst;
    {
        const std::lock_guard guard(lock_);
        frames_ = frames;
        makeFirst = !firstFrameMade_ && (frames >= 2 || PercentDone < MorePercent);
    }
    if (makeFirst) {
        // The image being read holds its header and whole frames between two reports: a copy
        // now is the first frame as the finished image shows it. Whatever the copy reports goes
        // through this thread's progress event; the flag keeps it out.
        const TGIFImage& source = *list->OwnerImage();
        auto copy = std::make_unique<TGIFImage>();
        {
            const TScopedValue copying(copying_, true);
            copy->FileHeader().Assign(source.FileHeader());
            auto frame = std::make_unique<TGIFSubImage>(copy.get());
            frame->Assign(source.FrameList().Frame(0));
            copy->AddFrame(std::move(frame));
        }
        auto picture = std::make_unique<TPicture>();
        picture->SetGraphic(std::move(copy));
        const std::lock_guard guard(lock_);
        firstFrame_ = std::move(picture);
        firstFrameMade_ = true;
    }
    {
        const std::lock_guard guard(lock_);
        if (firstFrameMade_)
            Tell();
    }
    CallFrameHook(frames);
}

TProgressEvent TProgressiveDecode::ProgressEvent() {
    return [this](TObject* Sender, TProgressStage, uint8_t PercentDone, bool, const TRect&,
                  const std::string&) { Progress(Sender, PercentDone); };
}

void TProgressiveDecode::Listen(TListener Listener) {
    const std::lock_guard guard(lock_);
    listener_ = std::move(Listener);
    if (firstFrameMade_)
        Tell();
}

void TProgressiveDecode::Tell() {
    if (listener_)
        listener_(std::move(firstFrame_), frames_);
}

bool TProgressiveDecode::FirstFrameMade() {
    const std::lock_guard guard(lock_);
    return firstFrameMade_;
}

void TProgressiveDecode::SetFrameHook(TFrameHook Hook) {
    const std::lock_guard guard(HookLock);
    FrameHook = std::move(Hook);
}

void PrefetchProgressively(const std::string& FileName) {
    auto decode = std::make_shared<TProgressiveDecode>();
    {
        const std::lock_guard guard(PrefetchLock);
        PrefetchFileName = SamePathKey(FileName);
        PrefetchDecode = decode;
    }
    // The prefetch's picture holds the decode as long as it may report to it.
    TPicture::PrefetchFile(
        FileName, [decode](TObject* Sender, TProgressStage, uint8_t PercentDone, bool, const TRect&,
                           const std::string&) { decode->Progress(Sender, PercentDone); });
}

bool PrefetchHasFirstFrame(const std::string& FileName) {
    std::shared_ptr<TProgressiveDecode> decode;
    {
        const std::lock_guard guard(PrefetchLock);
        if (!PrefetchDecode || PrefetchFileName != SamePathKey(FileName))
            return false;
        decode = PrefetchDecode;
    }
    return decode->FirstFrameMade();
}

std::shared_ptr<TProgressiveDecode> TakePrefetchDecode(const std::string& FileName) {
    const std::lock_guard guard(PrefetchLock);
    if (!PrefetchDecode || PrefetchFileName != SamePathKey(FileName))
        return nullptr;
    PrefetchFileName.clear();
    return std::exchange(PrefetchDecode, nullptr);
}

void DropPrefetchDecode() {
    std::shared_ptr<TProgressiveDecode> decode;
    const std::lock_guard guard(PrefetchLock);
    PrefetchFileName.clear();
    decode.swap(PrefetchDecode);
}
