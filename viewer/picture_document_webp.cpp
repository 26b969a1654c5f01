// The playback states of an animated WebP. Its frames are composed by the picture itself, which
// draws the frame it shows, so a resting frame is exact without a seeker of the window's, and a
// step while playing simply plays on from the frame stepped to.
#include <algorithm>

#include "platform/pictures/webp_animation.h"
#include "platform/pictures/webp_image.h"
#include "viewer/picture_document.h"
#include "viewer/webp_player.h"

void TPictureDocument::AttachWebP(TWebPImage& Image) {
    FWebP = &Image;
    FWebPPlayer = std::make_unique<TWebPPlayer>(Image);
    FWebPPlayer->SetSpeed(FPlaybackSpeed);
    connect(FWebPPlayer.get(), &TWebPPlayer::FrameShown, this, &TPictureDocument::WebPFrameShown);
    connect(FWebPPlayer.get(), &TWebPPlayer::Ended, this, &TPictureDocument::WebPEnded);
}

void TPictureDocument::DetachWebP() {
    FWebPPlayer.reset();
    FWebP = nullptr;
}

int TPictureDocument::WebPShownFrame() const {
    // As for a GIF: the first frame shown as a still picture is no frame a step goes on from.
    return FPlaybackState == TPlaybackState::Still ? -1 : FWebP->ShownFrame();
}

void TPictureDocument::WebPPlay() {
    if (FPlaybackState == TPlaybackState::Playing)
        return;
    FWebPPlayer->Play();
    SetPlaybackState(TPlaybackState::Playing);
}

void TPictureDocument::WebPStop() {
    FWebPPlayer->Pause();
    FWebPPlayer->Rewind();
    FWebP->ShowFrame(0);
    SetPlaybackState(TPlaybackState::Still);
}

void TPictureDocument::WebPGoToFrame(int Index) {
    if (Index == ShownFrameIndex())
        return;
    const int target = std::clamp(Index, 0, FrameCount() - 1);
    FWebPPlayer->Jump(target);
    if (!Playing())
        SetPlaybackState(TPlaybackState::Stepped, target);
}

void TPictureDocument::WebPEnded() {
    Pause();
}
