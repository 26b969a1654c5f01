/*
 * Keeps the read-ahead loads for a short list of paths: Keep records the wanted paths in order,
 * retires held loads no longer wanted and starts new ones through StartWanted. Take hands a held
 * load to the caller only if its file still has the modification time and size recorded when the
 * load started. LoadEnded drops a finished picture that is too large and stops asking for it.
 * Retire frees an ended load later from the event loop, or lets a running one finish while it
 * still counts in AliveLoads; when it ends, its freed slot goes to the next wanted path.
 */
#include "viewer/neighbour_prefetch.h"

#include <algorithm>

#include <QFileInfo>

#include "gif/gif_image.h"
#include "gif/image_list.h"
#include "gif/sub_image.h"
#include "platform/picture.h"
#include "viewer/picture_load.h"

TNeighbourPrefetch::TNeighbourPrefetch(QObject* Parent) : QObject(Parent) {}

TNeighbourPrefetch::~TNeighbourPrefetch() = default;

// Order is kept and duplicates and empty paths are dropped, so Keep({"a", "", "a", "b"}) wants "a"
// then "b"; StartWanted starts them in that order.
void TNeighbourPrefetch::Keep(const QStringList& Paths) {
    wanted_.clear();
    for (const QString& path : Paths)
        if (!path.isEmpty() && !wanted_.contains(path))
            wanted_ << path;
    // The erase returns the next element, so the loop steps past each held path that is still
    // wanted and only removes the others.
    for (auto it = held_.begin(); it != held_.end();) {
        if (wanted_.contains(it->Path)) {
            ++it;
            continue;
        }
        Retire(std::move(it->Load));
        it = held_.erase(it);
    }
    StartWanted();
}

// The match is found by a linear search on the path. The entry leaves both lists whether or not
// the file changed, so a changed file is not read again until a later Keep asks for it.
std::unique_ptr<TPictureLoad> TNeighbourPrefetch::Take(const QString& Path) {
    const auto found = std::find_if(held_.begin(), held_.end(),
                                    [&](const TAhead& Ahead) { return Ahead.Path == Path; });
    if (found == held_.end())
        return nullptr;
    std::unique_ptr<TPictureLoad> load = std::move(found->Load);
    const QFileInfo info(Path);
    const bool unchanged =
        info.exists() && info.lastModified() == found->Modified && info.size() == found->Size;
    held_.erase(found);
    wanted_.removeAll(Path);
    // After this, a later Finished of the load no longer reaches LoadEnded, because the load
    // belongs to the caller.
    disconnect(load.get(), nullptr, this, nullptr);
    if (!unchanged) {
        Retire(std::move(load));
        return nullptr;
    }
    return load;
}

QStringList TNeighbourPrefetch::Held() const {
    QStringList paths;
    for (const TAhead& ahead : held_)
        paths << ahead.Path;
    return paths;
}

// This is a rough count: 4 bytes a pixel for the whole picture, in 64 bits so that large sizes
// cannot overflow. A 1920x1080 picture gives 8,294,400 bytes; ten full-size GIF frames add
// 20,736,000 more, about 28 MiB in all.
int64_t TNeighbourPrefetch::DecodedBytes(const TPicture& Picture) {
    const TGraphic* graphic = Picture.Graphic();
    if (graphic == nullptr)
        return 0;
    int64_t bytes = int64_t{graphic->Width()} * graphic->Height() * 4;
    // A GIF keeps a byte a pixel of each frame beside the composed picture.
    if (const auto* gif = dynamic_cast<const TGIFImage*>(graphic))
        for (int i = 0; i < gif->FrameList().ItemCount(); ++i) {
            const TGIFSubImage& frame = gif->FrameList().Frame(i);
            bytes += int64_t{frame.Width()} * frame.Height();
        }
    return bytes;
}

// Loads that are retiring count toward MaxLoads too, so a path may wait here until Retire's
// Finished handler calls this again.
void TNeighbourPrefetch::StartWanted() {
    for (const QString& path : wanted_) {
        if (AliveLoads() >= MaxLoads)
            return;
        if (std::any_of(held_.begin(), held_.end(),
                        [&](const TAhead& Ahead) { return Ahead.Path == path; }))
            continue;
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        // The time and size are read before the load starts, so a file written during the read is
        // seen as changed by Take.
        auto load = std::make_unique<TPictureLoad>(path);
        TPictureLoad* started = load.get();
        connect(started, &TPictureLoad::Finished, this, [this, started] { LoadEnded(started); });
        held_.push_back({path, info.lastModified(), info.size(), std::move(load)});
        started->StartInBackground();
    }
}

// The load is found by pointer. It is missing when it was taken or retired after it started.
void TNeighbourPrefetch::LoadEnded(TPictureLoad* Load) {
    const auto found = std::find_if(held_.begin(), held_.end(),
                                    [&](const TAhead& Ahead) { return Ahead.Load.get() == Load; });
    if (found == held_.end())
        return;
    const TPicture* picture = Load->EndedPicture();
    // A load that ended without a picture stays held.
    if (picture != nullptr && DecodedBytes(*picture) > MaxBytesPerPicture) {
        // Dropped, and not asked for again while it is a neighbour: it would only be read
        // again and dropped again.
        wanted_.removeAll(found->Path);
        std::unique_ptr<TPictureLoad> load = std::move(found->Load);
        held_.erase(found);
        Retire(std::move(load));
    }
}

// A null load does nothing. The load is released from its unique_ptr, because from here on Qt's
// parent and deleteLater decide its lifetime.
void TNeighbourPrefetch::Retire(std::unique_ptr<TPictureLoad> Load) {
    if (!Load)
        return;
    disconnect(Load.get(), nullptr, this, nullptr);
    TPictureLoad* load = Load.release();
    if (load->Ended()) {
        // Freed from the event loop: this may run inside the load's own signal.
        load->deleteLater();
        return;
    }
    // A running load stays a child of this object and counts in retiring_ until Finished, which
    // frees it and lets StartWanted reuse the slot.
    ++retiring_;
    load->setParent(this);
    connect(load, &TPictureLoad::Finished, this, [this, load] {
        --retiring_;
        load->deleteLater();
        StartWanted();
    });
}
