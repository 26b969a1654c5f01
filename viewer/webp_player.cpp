/*
 * Steps an animated WebP's frames with a single-shot precise timer. Play or Jump arms the timer
 * for the shown frame's duration, and each timeout advances one frame, re-arms the timer and
 * announces the frame. A pass is counted when the last frame wraps to the first, and Ended is
 * emitted once the file's loop count is reached.
 */
#include "viewer/webp_player.h"

#include <algorithm>
#include <utility>

#include "platform/pictures/webp_animation.h"
#include "platform/pictures/webp_image.h"

namespace {

constexpr int ShortestDurationMs = 10;
constexpr int ShortDurationPlayedMs = 100;

} // namespace

TWebPPlayer::TWebPPlayer(TWebPImage& Image, QObject* Parent) : QObject(Parent), image_(Image) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TWebPPlayer::Advance);
}

TWebPPlayer::~TWebPPlayer() = default;

int64_t TWebPPlayer::PlayedDelayMs(int DurationMs, int SpeedPercent) {
    // At speed 50 a 40 ms frame waits 80 ms, and a 5 ms frame plays as 100 ms and so waits 200 ms.
    // A speed of 0 or less counts as 1.
    const int64_t duration = DurationMs <= ShortestDurationMs ? ShortDurationPlayedMs : DurationMs;
    return duration * 100 / std::max(1, SpeedPercent);
}

void TWebPPlayer::Play() {
    const TWebPAnimation* animation = image_.Animation();
    if (animation == nullptr)
        return;
    if (animation->LoopCount() != 0 && passes_ >= animation->LoopCount()) {
        // Played out: the passes start again, from the first frame when the last one rests.
        passes_ = 0;
        // Restarting while the last frame rests marks that pass as counted, so the wrap back to
        // frame 0 does not count it a second time.
        replaying_ = image_.ShownFrame() == animation->FrameCount() - 1;
    }
    // A negative shown frame waits on frame 0's duration.
    WaitFor(std::max(0, image_.ShownFrame()));
}

void TWebPPlayer::Pause() {
    timer_.stop();
}

void TWebPPlayer::Jump(int Index) {
    image_.ShowFrame(Index);
    emit FrameShown(image_.ShownFrame());
    if (Running())
        WaitFor(image_.ShownFrame());
}

void TWebPPlayer::WaitFor(int Index) {
    const int64_t delay = PlayedDelayMs(image_.Animation()->Frame(Index).DurationMs, speed_);
    // The delay is capped to the int that QTimer takes.
    timer_.start(static_cast<int>(std::min<int64_t>(delay, INT32_MAX)));
}

void TWebPPlayer::Advance() {
    const TWebPAnimation* animation = image_.Animation();
    if (animation == nullptr)
        return;
    int next = image_.ShownFrame() + 1;
    if (next >= animation->FrameCount()) {
        if (!std::exchange(replaying_, false))
            ++passes_;
        if (animation->LoopCount() != 0 && passes_ >= animation->LoopCount()) {
            emit Ended();
            return;
        }
        next = 0;
    }
    image_.ShowFrame(next);
    // Waiting starts before the frame is announced: what listeners do is not added to its time.
    WaitFor(next);
    emit FrameShown(next);
}
