// TPictureDocument: the picture the main window shows, apart from any widget. It opens a file
// (read and decoded on a worker thread, handed over on the main thread), says what the picture
// is (kind, size, colour depth, comments, information text) and owns it, the GIF in it and the
// seeker that composes the frames an animation rests at.
//
// Playback is one explicit state, changed only by SetPlaybackState, which tells observers what
// changed:
//   Empty    nothing is shown (also after a failed open)
//   Still    a picture that does not play, or an animation showing its first frame as a still
//            picture (just opened, or stopped)
//   Playing  the animation's painters run
//   Paused   the painters rest at the frame they showed last (paused, or a pass played to its end)
//   Stepped  the seeker's exact picture of SteppedFrame() is shown while the painters rest
//
// An animation's first frame is shown while the worker decodes the rest: the document then holds
// a picture of that frame alone (ShowsFirstFrameEarly), counts the frames decoded, and plays or
// steps nothing until the whole picture is handed over. The playback state stays Empty until
// then, so that it changes as it would without the early frame, and from the hand-over on the
// document is what it would have been without it.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "gif/draw_flags.h"
#include "platform/color.h"
#include "viewer/picture_info.h"
#include "viewer/picture_load.h"

class TBitmap;
class TGIFFrameSeeker;
class TGIFImage;
class TGraphic;
class TPicture;
class TWebPImage;
class TWebPPlayer;

enum class TPlaybackState { Empty, Still, Playing, Paused, Stepped };

class TPictureDocument : public QObject {
    Q_OBJECT
public:
    // DrawFlags: how every GIF opened here is drawn (dfAnimate is the playback's to set).
    explicit TPictureDocument(TGIFDrawFlags DrawFlags, QObject* Parent = nullptr);
    ~TPictureDocument() override;

    // --- Opening and closing ---

    // Closes what is shown and starts reading Path (a full path) on a worker thread. LoadEnded
    // follows on the main thread, whether the load gave a picture (state Still) or not (Empty,
    // with Failure() saying why). An open while another runs abandons that one unheard.
    void Open(const QString& Path);
    // Open with a load of Path started before (a picture read ahead), started or ended: what it
    // has read is not read again. Without one, as Open(Path).
    void Open(const QString& Path, std::unique_ptr<TPictureLoad> Started);
    bool Loading() const { return FLoad != nullptr; }
    // The first frame of an animation is shown while the rest is still being decoded.
    bool ShowsFirstFrameEarly() const { return FFirstFrameEarly; }
    // The frames decoded so far while ShowsFirstFrameEarly; 0 otherwise.
    int FramesDecoded() const { return FFramesDecoded; }
    // Waits for a running load and hands it over now: for a caller whose event loop has ended.
    void FinishLoad();
    // Why the last open gave no picture; None after one that did.
    TLoadFailure Failure() const { return FFailure; }
    const QString& FailureMessage() const { return FFailureMessage; }
    void Close();

    // --- What is shown ---

    const QString& FileName() const { return FFileName; }
    TPictureKind Kind() const { return FKind; }
    int PictureWidth() const { return FPictureWidth; }
    int PictureHeight() const { return FPictureHeight; }
    // Bits per pixel, when the kind tells them.
    std::optional<int> Depth() const { return FDepth; }
    // Never without a picture holder: an empty one while nothing is shown. Replaced by every
    // successful open; PictureReplaced says so before the old holder is freed.
    TPicture& Picture() const { return *FPicture; }
    TGraphic* Graphic() const;
    TGIFImage* Gif() const { return FGif; }
    // An animated WebP (its kind is pkWebp); null for anything else.
    TWebPImage* WebP() const { return FWebP; }
    // An animation is shown, GIF or WebP: it plays and steps.
    bool Animated() const { return FKind == pkAnimatedGif || FWebP != nullptr; }
    // The frames of the animation shown; 0 without one.
    int FrameCount() const;
    // What the comments panel shows: a GIF's comments, a metafile's creator and description.
    const QString& CommentsText() const { return FCommentsText; }
    // The picture's kind, size, depth, file size and creation time, as the tooltip shows them.
    const QString& InformationText() const { return FInformationText; }
    // The kinds' names in the information text (the window's language).
    void SetKindNames(std::function<QString(TPictureKind)> Names) { FKindNames = std::move(Names); }

    // --- Playback ---

    TPlaybackState PlaybackState() const { return FPlaybackState; }
    bool Playing() const { return FPlaybackState == TPlaybackState::Playing; }
    // Something else than the first frame as a still picture is shown: Stop has work to do.
    bool AwayFromStart() const;
    // The frame on screen: the stepped frame, else what the painter's target holds (not the frame
    // it waits to show next). -1 without an animation or before its painter has painted.
    int ShownFrameIndex() const;
    int SteppedFrame() const { return FSteppedFrame; }
    // The seeker's picture of the stepped frame; null unless Stepped, and for an animated WebP,
    // which draws the frame it rests at itself.
    const TBitmap* SteppedPicture() const;

    void Play();
    void Pause();
    // The first frame as a still picture again.
    void Stop();
    // Playing: goes on from Index, laid on the picture playback shows before it. Resting: shows
    // Index exactly as playback shows it (Stepped). Index is clamped to the frames.
    void GoToFrame(int Index);

    // The colour behind the picture: the GIF's fill colour and the seeker's background. A rested
    // frame is composed again on it.
    void SetFillColor(TColor Color);
    void SetPlaybackSpeed(int Percent);
    // Web browsers' timing of the delays (10 ms units, 0 and 1 as 100 ms) for the GIF shown and
    // every GIF opened after it; the classic timing otherwise.
    void SetBrowserTiming(bool On);
    bool BrowserTiming() const { return FBrowserTiming; }
    // Makes the seeker's stepping states while the program is idle, so that even the first step
    // to a far frame replays only a few frames.
    void StartSeekerPreparation();

signals:
    // Stage is a TProgressStage.
    void LoadProgress(int Stage, int Percent);
    void LoadEnded();
    void PictureReplaced();
    // The first frame of an animation being decoded is shown (ShowsFirstFrameEarly).
    void FirstFrameShown();
    // More frames of the animation whose first frame is shown are decoded.
    void FramesDecodedChanged(int Frames);
    // The state changed, or the stepped frame did (Old and New both Stepped).
    void PlaybackStateChanged(TPlaybackState Old, TPlaybackState New);
    // Playing an animated WebP showed frame Index (a GIF's painters tell through its events).
    void WebPFrameShown(int Index);

private:
    void SetPlaybackState(TPlaybackState State, int SteppedFrame = -1);
    void LoadFinished();
    void FirstFrameDecoded();
    void MoreFramesDecoded(int Frames);
    void ShowFirstFrame(TPictureLoad& Load);
    void SetInformationText();
    void HandOver(TLoadedPicture Loaded, const QString& Path);
    void Analyse();
    TGIFFrameSeeker& Seeker();
    void DropSeeker();
    bool StepTo(int Index);
    void timerPrepareSeekerTimer();

    // Animated WebP (picture_document_webp.cpp): the player and the states as for a GIF.
    void AttachWebP(TWebPImage& Image);
    void DetachWebP();
    int WebPShownFrame() const;
    void WebPPlay();
    void WebPStop();
    void WebPGoToFrame(int Index);
    void WebPEnded();

    const TGIFDrawFlags FDrawFlags;
    QString FFileName;
    TPictureKind FKind = pkEmpty;
    int FPictureWidth = 0;
    int FPictureHeight = 0;
    std::optional<int> FDepth;
    std::unique_ptr<TPicture> FPicture;
    TGIFImage* FGif = nullptr;
    QString FCommentsText;
    QString FInformationText;
    std::function<QString(TPictureKind)> FKindNames;

    std::unique_ptr<TPictureLoad> FLoad;
    TLoadFailure FFailure = TLoadFailure::None;
    QString FFailureMessage;
    bool FFirstFrameEarly = false;
    int FFramesDecoded = 0;

    TPlaybackState FPlaybackState = TPlaybackState::Empty;
    std::unique_ptr<TGIFFrameSeeker> FSeeker;
    int FSteppedFrame = -1;
    TColor FFillColor = clWhite;
    int FPlaybackSpeed = 100;
    bool FBrowserTiming = false;
    QTimer timerPrepareSeeker;

    TWebPImage* FWebP = nullptr;
    std::unique_ptr<TWebPPlayer> FWebPPlayer;
};
