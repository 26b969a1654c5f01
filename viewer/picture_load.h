// TPictureLoad: one picture file read and decoded on a worker thread, handed to the main thread
// in steps. The worker owns the picture until it has ended; the main thread hears of the load
// only through queued events on this object: Progress while a GIF is decoded, then Finished,
// after which TakeResult gives the picture or the reason there is none.
//
// An animation shows its first frame before the rest is decoded: between the two the worker
// posts FirstFrame, with a copy of the first frame alone (never the picture it is still writing)
// for TakeFirstFrame, and FrameCountGrew as the count grows. Finished hands over the whole picture.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <QObject>
#include <QString>
#include <QThread>

class TPicture;

// Why an open gave no picture.
enum class TLoadFailure {
    None,
    Aborted,       // the user ended it: nothing more to say
    InvalidFormat, // the content is no picture of the kind its extension names
    Error,         // anything else; the message says what
};

struct TLoadedPicture {
    TLoadedPicture();
    TLoadedPicture(TLoadedPicture&&) noexcept;
    TLoadedPicture& operator=(TLoadedPicture&&) noexcept;
    ~TLoadedPicture();

    // Null when the load failed.
    std::unique_ptr<TPicture> Picture;
    TLoadFailure Failure = TLoadFailure::None;
    // The failure's own message (Error).
    QString Message;
};

class TPictureLoad : public QObject {
    Q_OBJECT
public:
    // FileName: the full path.
    explicit TPictureLoad(QString FileName, QObject* Parent = nullptr);
    // Waits for the worker: a load abandoned by its owner still ends before its picture is freed.
    ~TPictureLoad() override;
    TPictureLoad(const TPictureLoad&) = delete;
    TPictureLoad& operator=(const TPictureLoad&) = delete;

    const QString& FileName() const { return fileName_; }
    void Start();
    // Start for a picture read ahead: the worker runs at a low priority, so that it takes only
    // what the picture shown and the rest of the desktop leave.
    void StartInBackground();
    // The worker has ended: Finished is posted, the result waits.
    bool Ended() const { return ended_.load(); }
    // The picture the worker read, for a look before it is taken; null until Ended, and for a
    // load that failed.
    const TPicture* EndedPicture() const;
    // Posts Finished again once the worker has ended, for an owner that came after the first.
    void AnnounceEnd();
    // Waits for the worker to end and gives what it loaded. Once only.
    TLoadedPicture TakeResult();

    // The picture of the first frame of an animation being decoded, once FirstFrame was posted;
    // null before, after it was taken and for anything else.
    std::unique_ptr<TPicture> TakeFirstFrame();
    // The frames decoded so far, for an animation whose first frame was posted; 0 otherwise.
    int FramesDecoded() const { return framesDecoded_.load(); }

signals:
    // Stage is a TProgressStage, Percent 0 to 100. Only a GIF reports its decoding: the other
    // kinds report nothing in between worth a progress bar.
    void Progress(int Stage, int Percent);
    void Finished();
    // The first frame waits for TakeFirstFrame.
    void FirstFrame();
    // More frames are decoded; several counts may come as one.
    void FrameCountGrew(int Frames);

private:
    void Run();
    // Worker thread: what the decode has got so far.
    void DecodeGrew(std::unique_ptr<TPicture> First, int Frames);

    QString fileName_;
    bool background_ = false;
    std::atomic<bool> ended_ = false;
    TLoadedPicture result_;
    std::mutex firstFrameLock_;
    std::unique_ptr<TPicture> firstFrame_;
    std::atomic<int> framesDecoded_ = 0;
    // A FramesDecoded event is on its way: the next count rides with it.
    std::atomic<bool> framesPosted_ = false;
    // A Qt thread: the kinds that read through Qt (icons, the metafile converter's child
    // process) find the event dispatcher they expect.
    std::unique_ptr<QThread> worker_;
};
