// The GIF header: signature, logical screen descriptor and global colour table.
#pragma once

#include <cstdint>

#include "gif/color_map.h"
#include "gif/gif_item.h"

// The 7-byte logical screen descriptor, kept as read until it is recomputed for writing.
struct TGIFScreenRecord {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0; // bit 7 global table, bits 4-6 colour resolution, bit 3 sort, bits 0-2 size
    uint8_t BackgroundIndex = 0;
    uint8_t AspectRatio = 0;

    static constexpr int Size = 7;
    void Decode(const uint8_t* Bytes);
    void Encode(uint8_t* Bytes) const;
};

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFImage* OwnerImage);

    TGIFScreenRecord& ScreenRecord() { return screen_; }
    const TGIFScreenRecord& ScreenRecord() const { return screen_; }
    TGIFGlobalColorMap& GlobalTable() { return globalTable_; }
    const TGIFGlobalColorMap& GlobalTable() const { return globalTable_; }

    // Bits per entry of the global table (0 without one): the colour depth of the picture.
    int GlobalTableBits() const { return globalTable_.BitsPerEntry(); }
    // The colour of the background index, looked up in the global table.
    TColor ScreenBackColor();

    void ResetHeader();
    // Recomputes the packed byte from the global table and every frame's local table.
    void RefreshScreenPacked();

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    void Assign(const TPersistent& Source) override;
    std::string ClassName() const override { return "TGIFHeader"; }

private:
    TGIFScreenRecord screen_;
    TGIFGlobalColorMap globalTable_;
};
