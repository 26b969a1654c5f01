/*
 * Implements the graphic control extension as a 6-byte record that its setters edit in place, bit
 * field by bit field. Transparency is mirrored into the owning frame's HasTransparency flag when
 * it is set, loaded or destroyed. The constructor and destructor claim and release the frame's
 * control block slot.
 */
#include "gif/graphic_control_extension.h"

#include "gif/gif_exception.h"
#include "gif/sub_image.h"
#include "platform/stream.h"

const TGIFExtensionClass TGIFGraphicControlExtension::Class = {
    "TGIFGraphicControlExtension",
    Label,
    &TGIFExtension::ResolveSelf,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFGraphicControlExtension>(Frame);
    },
};

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& Frame)
    : TGIFExtension(Frame) {
    // A frame that already has a control block keeps it, and this extension is then not the one
    // the frame points to.
    if (!Frame.ControlBlock())
        Frame.SetControlBlock(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
    // The frame flag is cleared only when this block's own transparency bit is set.
    if (TransparencyOn())
        OwnerFrame().SetHasTransparency(false);
    if (OwnerFrame().ControlBlock() == this)
        OwnerFrame().SetControlBlock(nullptr);
}

void TGIFGraphicControlExtension::SetDisposalMode(int Mode) {
    // Mode occupies bits 2-4 and the other bits are kept. For example, Mode 2 gives (2 & 7) << 2 =
    // 0x08, and Mode 9 is stored as 1.
    record_[1] = static_cast<uint8_t>((record_[1] & ~0x1C) | ((Mode & 7) << 2));
}

void TGIFGraphicControlExtension::SetWaitForInput(bool Wait) {
    record_[1] = static_cast<uint8_t>(Wait ? record_[1] | 0x02 : record_[1] & ~0x02);
}

void TGIFGraphicControlExtension::SetFrameDelay(uint16_t Delay) {
    // The value is stored little-endian: a Delay of 300 (0x012C) stores 0x2C, then 0x01.
    record_[2] = Delay & 0xFF;
    record_[3] = Delay >> 8;
}

void TGIFGraphicControlExtension::SetTransparencyOn(bool On) {
    record_[1] = static_cast<uint8_t>(On ? record_[1] | 0x01 : record_[1] & ~0x01);
    OwnerFrame().SetHasTransparency(On);
}

void TGIFGraphicControlExtension::SetTransparentEntry(int Index) {
    const int count = OwnerFrame().ActiveTable().EntryCount();
    // With an empty active table any Index is accepted and cut to a byte, so 300 is stored as 44.
    if (count > 0 && (Index < 0 || Index >= count)) {
        ReportWarning(rlWarning, GIFMessages::InvalidColorIndex);
        Index = 0;
    }
    record_[4] = static_cast<uint8_t>(Index);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& Stream) {
    ReadCommonPart(Stream);
    // A short block keeps what arrived; the rest of the record stays as it was.
    const int64_t arrived = Stream.Read(record_.data(), static_cast<int64_t>(record_.size()));
    if (arrived < static_cast<int64_t>(record_.size())) {
        ReportWarning(rlWarning, GIFMessages::PrematureEnd);
        return;
    }
    // Transparency reaches the frame only after a complete record, and this step never clears a
    // flag that was set before.
    if (TransparencyOn())
        OwnerFrame().SetHasTransparency(true);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& Stream) {
    WriteCommonPart(Stream);
    Stream.WriteBuffer(record_.data(), static_cast<int64_t>(record_.size()));
}
