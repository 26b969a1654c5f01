// TWebPPlayer: plays an animated WebP on the main thread. It waits out each frame's duration at
// the playback speed, shows the next frame (composed on demand by the picture), and ends once the
// passes the file asks for are played; without a loop count it plays on.
#pragma once

#include <cstdint>

#include <QObject>
#include <QTimer>

class TWebPImage;

class TWebPPlayer : public QObject {
    Q_OBJECT
public:
    // Image must be an animation and outlive the player.
    explicit TWebPPlayer(TWebPImage& Image, QObject* Parent = nullptr);
    ~TWebPPlayer() override;

    // The milliseconds a frame stored with DurationMs is shown at SpeedPercent: durations of
    // 10 ms and less play as 100 ms, as web browsers play them.
    static int64_t PlayedDelayMs(int DurationMs, int SpeedPercent);

    bool Running() const { return timer_.isActive(); }
    // Waits the duration of the frame shown, then plays on. After the last pass, plays them again.
    void Play();
    void Pause();
    // Shows Index at once; a running player plays on from it.
    void Jump(int Index);
    // The passes played are forgotten: the next Play plays them all again.
    void Rewind() {
        passes_ = 0;
        replaying_ = false;
    }
    // Applies from the next frame on.
    void SetSpeed(int Percent) { speed_ = Percent; }

signals:
    void FrameShown(int Index);
    // The last pass the file asks for has played out; the player rests at the last frame.
    void Ended();

private:
    void Advance();
    void WaitFor(int Index);

    TWebPImage& image_;
    QTimer timer_;
    int speed_ = 100;
    int passes_ = 0;
    bool replaying_ = false; // the pass that ends at the frame shown was counted already
};
