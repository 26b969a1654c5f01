// TNeighbourPrefetch: the pictures beside the one shown (the next and the previous in its
// folder) read and decoded ahead on low-priority workers, so that going to one shows it at once.
//
// Memory stays bounded: at most MaxLoads loads are alive at any time, those still held and those
// dropped whose workers have not ended yet (a decode cannot be cut short; a dropped load is freed
// when its worker ends, never waited for on this thread). A picture whose decoded size exceeds
// MaxBytesPerPicture is not kept. Everything here runs on the thread that owns the object.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

class TPicture;
class TPictureLoad;

class TNeighbourPrefetch : public QObject {
    Q_OBJECT
public:
    // Two pictures ahead, each up to a little more than an animated 1920x1080 GIF of a few
    // frames or a 4K still picture.
    static constexpr int MaxLoads = 2;
    static constexpr int64_t MaxBytesPerPicture = int64_t{64} << 20;

    explicit TNeighbourPrefetch(QObject* Parent = nullptr);
    // Waits for the workers still running.
    ~TNeighbourPrefetch() override;

    // Reads Paths ahead, the first first (empty paths are skipped), and drops every other
    // picture read ahead.
    void Keep(const QStringList& Paths);
    // The load of Path read ahead, started or ended, for the caller to own: null when Path was
    // not read ahead or its file changed since.
    std::unique_ptr<TPictureLoad> Take(const QString& Path);
    // The paths read ahead (loading or ended), and how many loads are alive.
    QStringList Held() const;
    int AliveLoads() const { return static_cast<int>(held_.size()) + retiring_; }

    // A rough count of the bytes Picture holds decoded.
    static int64_t DecodedBytes(const TPicture& Picture);

private:
    struct TAhead {
        QString Path;
        // What the file was when its load started: a file changed since is read again.
        QDateTime Modified;
        int64_t Size = 0;
        std::unique_ptr<TPictureLoad> Load;
    };
    void StartWanted();
    void LoadEnded(TPictureLoad* Load);
    void Retire(std::unique_ptr<TPictureLoad> Load);

    QStringList wanted_;
    std::vector<TAhead> held_;
    int retiring_ = 0;
};
