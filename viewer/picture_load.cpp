#include "viewer/picture_load.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>

#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "viewer/progressive_decode.h"

namespace {

// The system's reason why Path cannot be opened, before the picture kind is chosen by its
// extension: a missing file or a folder is no unknown picture format.
void ThrowUnlessOpenable(const QString& Path) {
    struct stat info {};
    const int error = ::stat(QFile::encodeName(Path).constData(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                                 ? EISDIR
                                                                              : 0;
    if (error != 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(Path, QString::fromLocal8Bit(std::strerror(error)))
                              .toStdString());
}

// How much lower than the program a load read ahead runs (a nice value): it still has a core to
// itself whenever one is free.
constexpr int BackgroundNiceness = 10;

} // namespace

TLoadedPicture::TLoadedPicture() = default;
TLoadedPicture::TLoadedPicture(TLoadedPicture&&) noexcept = default;
TLoadedPicture& TLoadedPicture::operator=(TLoadedPicture&&) noexcept = default;
TLoadedPicture::~TLoadedPicture() = default;

TPictureLoad::TPictureLoad(QString FileName, QObject* Parent)
    : QObject(Parent), fileName_(std::move(FileName)) {}

TPictureLoad::~TPictureLoad() {
    if (worker_)
        worker_->wait();
}

void TPictureLoad::Start() {
    worker_.reset(QThread::create([this] { Run(); }));
    worker_->start();
}

void TPictureLoad::StartInBackground() {
    background_ = true;
    Start();
}

const TPicture* TPictureLoad::EndedPicture() const {
    return ended_.load() ? result_.Picture.get() : nullptr;
}

void TPictureLoad::AnnounceEnd() {
    if (ended_.load())
        QMetaObject::invokeMethod(
            this, [this] { emit Finished(); }, Qt::QueuedConnection);
}

std::unique_ptr<TPicture> TPictureLoad::TakeFirstFrame() {
    const std::lock_guard guard(firstFrameLock_);
    return std::move(firstFrame_);
}

void TPictureLoad::DecodeGrew(std::unique_ptr<TPicture> First, int Frames) {
    if (First) {
        {
            const std::lock_guard guard(firstFrameLock_);
            firstFrame_ = std::move(First);
        }
        QMetaObject::invokeMethod(
            this, [this] { emit FirstFrame(); }, Qt::QueuedConnection);
    }
    framesDecoded_.store(Frames);
    // One event at a time: a main thread that falls behind a fast decode hears the latest count.
    if (!framesPosted_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                framesPosted_.store(false);
                emit FrameCountGrew(framesDecoded_.load());
            },
            Qt::QueuedConnection);
}

TLoadedPicture TPictureLoad::TakeResult() {
    if (worker_)
        worker_->wait();
    return std::move(result_);
}

void TPictureLoad::Run() {
    // Every step reaches the main thread as an event posted to this object: the events keep
    // their order, and deleting this object drops those not yet delivered.
    // Linux gives each thread its own nice value; the worker's thread ends with the load.
    if (background_)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), BackgroundNiceness);
    TLoadedPicture result;
    // A GIF prefetched at start-up is decoded on the prefetch's thread: its decode is heard from
    // there, and this load's own is not needed.
    TProgressiveDecode ownDecode;
    const std::shared_ptr<TProgressiveDecode> prefetchDecode =
        TakePrefetchDecode(fileName_.toStdString());
    TProgressiveDecode& decode = prefetchDecode ? *prefetchDecode : ownDecode;
    decode.Listen([this](std::unique_ptr<TPicture> First, int Frames) {
        DecodeGrew(std::move(First), Frames);
    });
    try {
        ThrowUnlessOpenable(fileName_);
        auto picture = std::make_unique<TPicture>();
        picture->OnProgress = [this, &ownDecode](TObject* Sender, TProgressStage Stage,
                                                 uint8_t Percent, bool, const TRect&,
                                                 const std::string&) {
            ownDecode.Progress(Sender, Percent);
            if (ownDecode.CopyingFirstFrame())
                return;
            if (dynamic_cast<TGIFImage*>(Sender) != nullptr)
                QMetaObject::invokeMethod(
                    this, [this, Stage, Percent] { emit Progress(Stage, Percent); },
                    Qt::QueuedConnection);
        };
        picture->LoadFromFile(fileName_.toStdString());
        picture->OnProgress = nullptr;
        result.Picture = std::move(picture);
    } catch (const EAbort&) {
        result.Failure = TLoadFailure::Aborted;
    } catch (const EInvalidGraphic&) {
        result.Failure = TLoadFailure::InvalidFormat;
    } catch (const Exception& error) {
        result.Failure = TLoadFailure::Error;
        result.Message = QString::fromStdString(error.Message());
    } catch (const std::exception& error) {
        result.Failure = TLoadFailure::Error;
        result.Message = QString::fromLocal8Bit(error.what());
    }
    // Nothing reaches this object through the decode once the load has ended.
    decode.Listen(nullptr);
    result_ = std::move(result);
    ended_.store(true);
    QMetaObject::invokeMethod(
        this, [this] { emit Finished(); }, Qt::QueuedConnection);
}
