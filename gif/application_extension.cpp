#include "gif/application_extension.h"

#include <algorithm>
#include <cstring>

#include "gif/codec/stream_io.h"
#include "gif/gif_exception.h"
#include "platform/stream.h"

namespace {

constexpr int IdentitySize = 11;
constexpr int ShortIdentitySize = 10;

// Identity to class; compared byte for byte and searched from the last entry to the first.
struct TAppExtensionEntry {
    const char* Identity;
    const TGIFExtensionClass* Class;
};

const TGIFExtensionClass* FindApplicationClass(const uint8_t* Identity) {
    static const TAppExtensionEntry registry[] = {
        {"NETSCAPE2.0", &TGIFAppExtNSLoop::Class},
        {"ANIMEXTS1.0", &TGIFAppExtNSLoop::Class},
    };
    for (auto it = std::rbegin(registry); it != std::rend(registry); ++it)
        if (std::memcmp(it->Identity, Identity, IdentitySize) == 0)
            return it->Class;
    return nullptr;
}

} // namespace

// The plain application class is chosen for blocks whose size is neither 10 nor 11. It has no
// payload reader of its own, so such blocks are made and kept as unknown application extensions:
// below size 10 their reader fails, from 12 on their data sub-blocks are kept raw.
const TGIFExtensionClass TGIFApplicationExtension::Class = {
    "TGIFApplicationExtension",
    Label,
    &TGIFApplicationExtension::ResolveApplicationClass,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFUnknownAppExtension>(Frame);
    },
};

const TGIFExtensionClass TGIFUnknownAppExtension::Class = {
    "TGIFUnknownAppExtension",
    Label,
    &TGIFApplicationExtension::ResolveApplicationClass,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFUnknownAppExtension>(Frame);
    },
};

const TGIFExtensionClass TGIFAppExtNSLoop::Class = {
    "TGIFAppExtNSLoop",
    Label,
    &TGIFApplicationExtension::ResolveApplicationClass,
    [](TGIFSubImage& Frame) -> std::unique_ptr<TGIFExtension> {
        return std::make_unique<TGIFAppExtNSLoop>(Frame);
    },
};

const TGIFExtensionClass*
TGIFApplicationExtension::ResolveApplicationClass(const TGIFExtensionClass& Self, TStream& Stream) {
    const int64_t start = Stream.Position();
    uint8_t size = 0;
    if (!TryReadByte(Stream, size))
        return nullptr;
    uint8_t identity[IdentitySize];
    if (size == ShortIdentitySize)
        return Stream.Read(identity, ShortIdentitySize) == ShortIdentitySize
                   ? &TGIFUnknownAppExtension::Class
                   : nullptr;
    if (size == IdentitySize && Stream.Read(identity, IdentitySize) == IdentitySize) {
        const TGIFExtensionClass* known = FindApplicationClass(identity);
        return known ? known : &TGIFUnknownAppExtension::Class;
    }
    Stream.SetPosition(start);
    return &Self;
}

void TGIFApplicationExtension::LoadFromStream(TStream& Stream) {
    ReadCommonPart(Stream);
    const uint8_t size = ReadByteRaw(Stream);
    if (size == ShortIdentitySize) {
        ReadExact(Stream, identity_.data(), ShortIdentitySize);
        identity_[10] = 0;
    } else if (size < ShortIdentitySize) {
        throw GIFException(GIFMessages::UnsupportedAppBlockSize);
    } else {
        ReadExact(Stream, identity_.data(), IdentitySize);
        SkipBytes(Stream, size - IdentitySize);
    }
    ReadPayload(Stream);
}

void TGIFApplicationExtension::SaveToStream(TStream& Stream) {
    WriteCommonPart(Stream);
    // An identity that the reader gives a kind of its own (the loop extension) is written in an
    // 11-byte block only by that kind. Any other extension with it, such as one read raw from a
    // longer block, gets one byte more: read back, it stays raw, and readers that look for the
    // identity in 11 bytes pass it by as before, instead of seeing a loop it never was.
    const TGIFExtensionClass* known = FindApplicationClass(identity_.data());
    const bool padded = known != nullptr && known != &ExtensionClass();
    WriteByteRaw(Stream, padded ? IdentitySize + 1 : IdentitySize);
    Stream.WriteBuffer(identity_.data(), IdentitySize);
    if (padded)
        WriteByteRaw(Stream, 0);
    WritePayload(Stream);
}

void TGIFUnknownAppExtension::ReadPayload(TStream& Stream) {
    blocks_.clear();
    uint8_t size = 0;
    while (TryReadByte(Stream, size) && size != 0) {
        TGIFBlock block;
        block.BlockBytes.resize(size);
        ReadExact(Stream, block.BlockBytes.data(), size);
        blocks_.push_back(std::move(block));
    }
}

void TGIFUnknownAppExtension::WritePayload(TStream& Stream) {
    for (const TGIFBlock& block : blocks_) {
        WriteByteRaw(Stream, block.BlockSize());
        Stream.WriteBuffer(block.BlockBytes.data(), block.BlockSize());
    }
    WriteByteRaw(Stream, 0);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& Frame) : TGIFApplicationExtension(Frame) {
    std::memcpy(AppIdentity().data(), "NETSCAPE2.0", IdentitySize);
}

void TGIFAppExtNSLoop::ReadPayload(TStream& Stream) {
    constexpr int loopSubBlock = 1;
    constexpr int bufferSubBlock = 2;
    for (;;) {
        const int size = ReadByteRaw(Stream);
        if (size == 0)
            return;
        const int identifier = ReadByteRaw(Stream) & 7;
        if (identifier == loopSubBlock) {
            if (size < 3)
                throw GIFException(GIFMessages::InvalidData);
            uint8_t count[2];
            ReadExact(Stream, count, 2);
            loopCount_ = static_cast<uint16_t>(count[0] | (count[1] << 8));
            SkipBytes(Stream, size - 3);
        } else if (identifier == bufferSubBlock) {
            if (size < 5)
                throw GIFException(GIFMessages::InvalidData);
            uint8_t bytes[4];
            ReadExact(Stream, bytes, 4);
            bufferBytes_ =
                static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
            SkipBytes(Stream, size - 5);
        } else {
            SkipBytes(Stream, size - 1);
        }
    }
}

void TGIFAppExtNSLoop::WritePayload(TStream& Stream) {
    const uint8_t loop[] = {3, 1, static_cast<uint8_t>(loopCount_ & 0xFF),
                            static_cast<uint8_t>(loopCount_ >> 8)};
    Stream.WriteBuffer(loop, sizeof loop);
    if (bufferBytes_ != 0) {
        const uint8_t buffer[] = {5,
                                  2,
                                  static_cast<uint8_t>(bufferBytes_),
                                  static_cast<uint8_t>(bufferBytes_ >> 8),
                                  static_cast<uint8_t>(bufferBytes_ >> 16),
                                  static_cast<uint8_t>(bufferBytes_ >> 24)};
        Stream.WriteBuffer(buffer, sizeof buffer);
    }
    WriteByteRaw(Stream, 0);
}
