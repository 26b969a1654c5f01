// The graphic control extension: disposal, delay and transparency of the frame it precedes.
#pragma once

#include <array>

#include "gif/codec/block_codes.h"
#include "gif/extension.h"

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    static constexpr uint8_t Label = GIFBlock::GraphicControlLabel;

    // Becomes the frame's control block when the frame has none yet.
    explicit TGIFGraphicControlExtension(TGIFSubImage& Frame);
    ~TGIFGraphicControlExtension() override;

    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    // Block size, packed fields, delay (2 bytes), transparent index, block terminator: as read.
    const std::array<uint8_t, 6>& ControlRecord() const { return record_; }

    int DisposalMode() const { return (record_[1] >> 2) & 7; }
    void SetDisposalMode(int Mode);
    bool WaitForInput() const { return record_[1] & 0x02; }
    void SetWaitForInput(bool Wait);
    // Delay in hundredths of a second.
    uint16_t FrameDelay() const { return static_cast<uint16_t>(record_[2] | (record_[3] << 8)); }
    void SetFrameDelay(uint16_t Delay);
    bool TransparencyOn() const { return record_[1] & 0x01; }
    // Also sets the frame's HasTransparency.
    void SetTransparencyOn(bool On);
    uint8_t TransparentEntry() const { return record_[4]; }
    // An index outside a non-empty active table is reported and stored as 0.
    void SetTransparentEntry(int Index);

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

private:
    std::array<uint8_t, 6> record_ = {4, 0, 0, 0, 0, 0};
};
