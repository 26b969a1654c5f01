/*
 * Sends one operation's progress reports through its image: psStarting when built, psRunning on
 * request, and a single psEnding, from End or, if End was never called, from the destructor at 0%
 * with the error redraw flag.
 */
#include "gif/progress_scope.h"

#include <utility>

#include "gif/gif_image.h"

TProgressScope::TProgressScope(TGIFImage* Image, TObject* Sender, std::string Text,
                               bool RedrawOnError)
    : image_(Image), sender_(Sender), text_(std::move(Text)), redrawOnError_(RedrawOnError) {
    Report(psStarting, 0, false);
}

TProgressScope::~TProgressScope() {
    if (ended_)
        return;
    try {
        End(0, redrawOnError_);
    } catch (...) {
    }
}

void TProgressScope::Running(uint8_t Percent) {
    Report(psRunning, Percent, false);
}

void TProgressScope::End(uint8_t Percent, bool Redraw) {
    ended_ = true;
    Report(psEnding, Percent, Redraw);
}

void TProgressScope::Report(TProgressStage Stage, uint8_t Percent, bool Redraw) {
    if (image_)
        image_->ReportProgress(sender_, Stage, Percent, Redraw, text_);
}
