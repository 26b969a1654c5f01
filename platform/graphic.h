// TGraphic: the base of every picture kind. A picture kind loads and saves itself through streams,
// reports its size, announces changes and reports progress of long operations.
#pragma once

#include <functional>
#include <string>

#include "platform/persistent.h"
#include "platform/progress.h"

class TStream;

class TGraphic : public TPersistent {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const = 0;

    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    // Opens the file read-only and loads it; creates (replaces) the file and saves into it.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

    std::string ClassName() const override { return "TGraphic"; }

protected:
    // Raises the change notification.
    virtual void Changed(TObject* Sender);
    // Forwards a progress report to OnProgress when it is set.
    virtual void Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                          bool RedrawNow, const TRect& R, const std::string& Msg);
};
