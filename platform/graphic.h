// TGraphic: the base of every picture kind. A picture kind draws itself into a rectangle of a
// canvas, loads and saves itself through streams, files and the clipboard, reports its size and
// palette, announces changes and reports the progress of long operations.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/clipboard_format.h"
#include "platform/palette.h"
#include "platform/persistent.h"
#include "platform/progress.h"

class TCanvas;
class TStream;

class TGraphic : public TPersistent {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    // Draws the picture scaled into Rect of Canvas.
    virtual void Draw(TCanvas& Canvas, const TRect& Rect) = 0;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
    virtual bool Empty() const = 0;

    // The palette the picture wants realised when it is drawn; none by default.
    virtual TPaletteHandle Palette() { return nullptr; }
    virtual void SetPalette(TPaletteHandle Value) { (void)Value; }

    // Whether the picture is drawn with its transparent parts showing what lies behind.
    virtual bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool Value);

    // True for the same picture; the base compares the saved bytes of two pictures of one kind.
    virtual bool Equals(TGraphic& Other);

    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) = 0;
    // Opens the file read-only and loads it; creates (replaces) the file and saves into it.
    virtual void LoadFromFile(const std::string& FileName);
    virtual void SaveToFile(const std::string& FileName);
    // The picture's data as stored inside other documents; by default the stream image.
    virtual void ReadData(TStream& Stream) { LoadFromStream(Stream); }
    virtual void WriteData(TStream& Stream) { SaveToStream(Stream); }

    // Clipboard: load from a block of a format; fill a block, its format and a palette. The base
    // knows no format and raises EInvalidGraphic.
    virtual void LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                         TPaletteHandle Palette);
    virtual void SaveToClipboardFormat(TClipboardFormat& Format, TClipboardData& Data,
                                       TPaletteHandle& Palette);

    // A new, empty picture of the same kind; the base looks the kind up in the picture registry.
    virtual std::unique_ptr<TGraphic> NewOfSameKind() const;
    // Copies the unit-wide settings of the picture's kind again, as if it were created now: for a
    // picture created ahead of its use (a prefetched load). The base has none.
    virtual void CopyUnitDefaults() {}

    // Raises the change notification (OnChange with Sender) and marks the picture modified.
    virtual void Changed(TObject* Sender);

    bool Modified() const { return modified_; }
    void SetModified(bool Value) { modified_ = Value; }
    // Set when the picture's palette changed in a way its holders must realise again.
    bool PaletteModified() const { return paletteModified_; }
    void SetPaletteModified(bool Value) { paletteModified_ = Value; }

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

    std::string ClassName() const override { return "TGraphic"; }

protected:
    // Forwards a progress report to OnProgress when it is set.
    virtual void Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone,
                          bool RedrawNow, const TRect& R, const std::string& Msg);

private:
    bool transparent_ = false;
    bool modified_ = false;
    bool paletteModified_ = false;
};
