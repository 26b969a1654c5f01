// Application extensions: an 11-byte identity followed by data the application defines. Known
// identities get their own kind (the loop extension); every other one is kept raw.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/codec/block_codes.h"
#include "gif/extension.h"

class TGIFApplicationExtension : public TGIFExtension {
public:
    static const TGIFExtensionClass Class;
    static constexpr uint8_t Label = GIFBlock::ApplicationLabel;
    using TIdentity = std::array<uint8_t, 11>;

    using TGIFExtension::TGIFExtension;
    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    // 8-byte application identifier followed by the 3-byte authentication code.
    TIdentity& AppIdentity() { return identity_; }
    const TIdentity& AppIdentity() const { return identity_; }

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;

    // Refines the class from the block size and the identity that follow the label.
    static const TGIFExtensionClass* ResolveApplicationClass(const TGIFExtensionClass& Self,
                                                             TStream& Stream);

protected:
    virtual void ReadPayload(TStream& Stream) = 0;
    virtual void WritePayload(TStream& Stream) = 0;

private:
    TIdentity identity_{};
};

// One raw data sub-block.
struct TGIFBlock {
    std::vector<uint8_t> BlockBytes;
    uint8_t BlockSize() const { return static_cast<uint8_t>(BlockBytes.size()); }
};

// An application extension whose identity is not known: its sub-blocks are kept as they are and
// written back unchanged.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass Class;

    using TGIFApplicationExtension::TGIFApplicationExtension;
    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    std::vector<TGIFBlock>& RawBlocks() { return blocks_; }
    const std::vector<TGIFBlock>& RawBlocks() const { return blocks_; }

protected:
    void ReadPayload(TStream& Stream) override;
    void WritePayload(TStream& Stream) override;

private:
    std::vector<TGIFBlock> blocks_;
};

// The loop extension ("NETSCAPE2.0", also read for "ANIMEXTS1.0"): how often an animation
// repeats, and a buffer size hint.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    static const TGIFExtensionClass Class;

    explicit TGIFAppExtNSLoop(TGIFSubImage& Frame);
    const TGIFExtensionClass& ExtensionClass() const override { return Class; }

    uint16_t LoopCount() const { return loopCount_; }
    void SetLoopCount(uint16_t Count) { loopCount_ = Count; }
    uint32_t BufferBytes() const { return bufferBytes_; }
    void SetBufferBytes(uint32_t Bytes) { bufferBytes_ = Bytes; }

protected:
    void ReadPayload(TStream& Stream) override;
    void WritePayload(TStream& Stream) override;

private:
    uint16_t loopCount_ = 0;
    uint32_t bufferBytes_ = 0;
};
