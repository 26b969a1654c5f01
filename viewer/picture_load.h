// TPictureLoad: one picture file read and decoded on a worker thread, handed to the main thread
// in steps. The worker owns the picture until it has ended; the main thread hears of the load
// only through queued events on this object: Progress while a GIF is decoded, then Finished,
// after which TakeResult gives the picture or the reason there is none.
//
// A step that shows the first frames before the rest is decoded fits between the two: the
// worker would post a copy of what it has decoded so far (pixels, never the picture it is still
// writing), the main thread would show that, and Finished would hand over the whole picture as
// it does now.
#pragma once

#include <atomic>
#include <memory>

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

signals:
    // Stage is a TProgressStage, Percent 0 to 100. Only a GIF reports its decoding: the other
    // kinds report nothing in between worth a progress bar.
    void Progress(int Stage, int Percent);
    void Finished();

private:
    void Run();

    QString fileName_;
    bool background_ = false;
    std::atomic<bool> ended_ = false;
    TLoadedPicture result_;
    // A Qt thread: the kinds that read through Qt (icons, the metafile converter's child
    // process) find the event dispatcher they expect.
    std::unique_ptr<QThread> worker_;
};
