// TProgressiveDecode: what a GIF being decoded on another thread holds so far, for the main
// thread to show before the decode ends: a picture of its first frame alone, then the number of
// frames decoded as it grows. The decoding thread feeds it through the progress event of the
// picture it reads (Progress); one listener hears each change on that thread and passes it on.
//
// The first frame is a copy made on the decoding thread and never touched there again, so the
// main thread may show it while the decode writes the rest; nothing else of the image being
// read crosses threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/progress.h"

class TObject;
class TPicture;

class TProgressiveDecode {
public:
    // FirstFrame: the picture of the first frame, handed over once, with the first report
    // (null in every other). Frames: the frames decoded so far. Nothing is reported before
    // the first frame is handed over, and it is only once more data than the trailer follows
    // it: a still picture is shown when its whole load ends, as before.
    using TListener = std::function<void(std::unique_ptr<TPicture> FirstFrame, int Frames)>;
    // Called on the decoding thread after each frame is counted, outside every lock: a test
    // holds the decode there to look at the window meanwhile.
    using TFrameHook = std::function<void(int Frames)>;

    TProgressiveDecode();
    ~TProgressiveDecode();
    TProgressiveDecode(const TProgressiveDecode&) = delete;
    TProgressiveDecode& operator=(const TProgressiveDecode&) = delete;

    // Decoding thread: the progress event of the picture being read, from its start on.
    // Reports of anything but a GIF's frame list are ignored.
    void Progress(TObject* Sender, uint8_t PercentDone);
    // A progress event that calls Progress, for a picture decoded elsewhere (a prefetch).
    TProgressEvent ProgressEvent();
    // While the first frame is being copied, the image being read reports that copy's progress
    // through its own event: a listener to that event leaves those reports out.
    bool CopyingFirstFrame() const { return copying_; }

    // Sets the listener and tells it at once what is known already (the first frame when it has
    // not been handed over). Null removes it; the call returns only once no call of the one
    // before runs, so its owner may go afterwards.
    void Listen(TListener Listener);

    // The first frame is made: the decode is known to go on past it.
    bool FirstFrameMade();

    // The hook every decode calls (TFrameHook); null removes it. For tests.
    static void SetFrameHook(TFrameHook Hook);

private:
    void Tell();

    // Guards everything below but copying_ and is held while the listener runs.
    std::mutex lock_;
    TListener listener_;
    // Made (and kept until a listener takes it) once the decode goes on past the first frame.
    std::unique_ptr<TPicture> firstFrame_;
    bool firstFrameMade_ = false;
    int frames_ = 0;
    // The decoding thread's alone.
    bool copying_ = false;
};

// A GIF named on the command line, prefetched (TPicture::PrefetchFile) with a decode to follow:
// the load that opens that file takes the decode and listens to it.
void PrefetchProgressively(const std::string& FileName);
// The prefetch of FileName is an animation whose first frame is decoded already.
bool PrefetchHasFirstFrame(const std::string& FileName);
// The decode of FileName's prefetch, once; null when there is none for that file.
std::shared_ptr<TProgressiveDecode> TakePrefetchDecode(const std::string& FileName);
// Forgets a decode no load took, before the program ends (after DropPicturePrefetch).
void DropPrefetchDecode();
