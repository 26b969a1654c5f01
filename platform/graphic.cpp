/*
 * Implements the shared behaviour of TGraphic. Loading and saving files goes through the stream
 * methods each picture kind supplies, and equality compares serialised data. Every change passes
 * through Changed, which sets the modified flag before calling OnChange.
 */
#include "platform/graphic.h"

#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/stream.h"

// Setting the current value again raises no change notification.
void TGraphic::SetTransparent(bool Value) {
    if (Value == transparent_)
        return;
    transparent_ = Value;
    Changed(this);
}

// Two empty pictures of one kind are equal without serialising; otherwise the WriteData bytes
// decide, so pictures that draw alike but save differently compare unequal.
bool TGraphic::Equals(TGraphic& Other) {
    if (&Other == this)
        return true;
    if (Other.ClassName() != ClassName() || Other.Empty() != Empty())
        return false;
    if (Empty())
        return true;
    TMemoryStream mine;
    TMemoryStream theirs;
    WriteData(mine);
    Other.WriteData(theirs);
    return mine.Bytes() == theirs.Bytes();
}

void TGraphic::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(TClipboardFormat, const TClipboardData&, TPaletteHandle) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(TClipboardFormat&, TClipboardData&, TPaletteHandle&) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

// A kind whose ClassName is not known to the picture registry throws EInvalidGraphic.
std::unique_ptr<TGraphic> TGraphic::NewOfSameKind() const {
    if (auto graphic = TPicture::CreateGraphicOfClass(ClassName()))
        return graphic;
    throw EInvalidGraphic("Cannot create a new " + ClassName());
}

void TGraphic::Changed(TObject*) {
    modified_ = true;
    if (OnChange)
        OnChange(this);
}

void TGraphic::Progress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                        const TRect& R, const std::string& Msg) {
    if (OnProgress)
        OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}
