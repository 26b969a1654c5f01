// TProgressScope: the progress reports of one long operation of an image or one of its frames.
// An operation that starts reporting must also end, whatever way it leaves: the viewer shows a
// busy state from psStarting until psEnding.
#pragma once

#include <cstdint>
#include <string>

#include "platform/progress.h"

class TGIFImage;

// The texts of the progress reports of reading and writing an image or its frames.
inline constexpr const char* LoadingProgressText = "Loading...";
inline constexpr const char* SavingProgressText = "Saving...";

class TProgressScope {
public:
    // Reports psStarting at 0% through Image (no reports when it is null) on behalf of Sender.
    // RedrawOnError is the redraw request of the psEnding at 0% that the scope sends when it ends
    // before End was called, i.e. when the operation failed.
    TProgressScope(TGIFImage* Image, TObject* Sender, std::string Text, bool RedrawOnError);
    // A progress handler that raises while an error already leaves the operation is not heard:
    // the operation's own error is the one its caller gets.
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    void Running(uint8_t Percent);
    // Reports psEnding; nothing is reported after it.
    void End(uint8_t Percent, bool Redraw);

private:
    void Report(TProgressStage Stage, uint8_t Percent, bool Redraw);

    TGIFImage* image_;
    TObject* sender_;
    std::string text_;
    bool redrawOnError_;
    bool ended_ = false;
};
