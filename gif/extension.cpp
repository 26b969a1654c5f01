/*
 * Picks the kind of each extension block from its label and any refinement the kind makes, and
 * keeps a frame's extensions in an owning list read in file order. The list loader reads an
 * introducer, has ResolveExtensionClass name the kind without moving the stream, steps back over
 * the introducer, and lets a new extension of that kind read its whole block, common part first.
 * Each extension holds its frame and unlinks itself from that frame's list when destroyed.
 */
#include "gif/extension.h"

#include <array>
#include <iterator>

#include "gif/application_extension.h"
#include "gif/codec/block_codes.h"
#include "gif/codec/stream_io.h"
#include "gif/comment_extension.h"
#include "gif/gif_exception.h"
#include "gif/graphic_control_extension.h"
#include "gif/sub_image.h"
#include "gif/text_extension.h"
#include "platform/stream.h"

namespace {

// Label to class; searched from the last entry to the first.
const std::array<const TGIFExtensionClass*, 4>& ExtensionRegistry() {
    static const std::array<const TGIFExtensionClass*, 4> registry = {
        &TGIFTextExtension::Class,
        &TGIFGraphicControlExtension::Class,
        &TGIFCommentExtension::Class,
        &TGIFApplicationExtension::Class,
    };
    return registry;
}

} // namespace

const TGIFExtensionClass* ResolveExtensionClass(TStream& Stream) {
    const int64_t start = Stream.Position();
    uint8_t label = 0;
    const TGIFExtensionClass* result = nullptr;
    // An end of stream before the label skips the search and gives null.
    if (TryReadByte(Stream, label)) {
        const auto& registry = ExtensionRegistry();
        for (auto it = registry.rbegin(); it != registry.rend(); ++it) {
            if ((*it)->Label == label) {
                result = *it;
                break;
            }
        }
        // Each answer is asked in turn until a class answers with itself.
        while (result) {
            const TGIFExtensionClass* refined = result->ResolveSubclass(*result, Stream);
            if (refined == result)
                break;
            result = refined;
        }
    }
    // Found or not, the position is restored to just after the introducer, however far refinement
    // read.
    Stream.SetPosition(start);
    return result;
}

TGIFExtension::TGIFExtension(TGIFSubImage& Frame)
    : TGIFItem(Frame.OwnerImage()), ownerFrame_(Frame) {}

TGIFExtension::~TGIFExtension() {
    // Ownership is already ours when we are destroyed from the list; otherwise drop the list's.
    static_cast<void>(ownerFrame_.FrameExtensions().ExtractItem(this).release());
}

const TGIFExtensionClass* TGIFExtension::ResolveSelf(const TGIFExtensionClass& Self, TStream&) {
    return &Self;
}

void TGIFExtension::ReadCommonPart(TStream& Stream) {
    uint8_t bytes[2];
    ReadExact(Stream, bytes, 2);
    if (bytes[0] != GIFBlock::ExtensionIntroducer)
        throw GIFException(GIFMessages::InvalidExtensionIntroducer);
    if (bytes[1] != ExtensionLabel())
        throw GIFException(GIFMessages::ExtensionLabelMismatch);
}

void TGIFExtension::WriteCommonPart(TStream& Stream) {
    const uint8_t bytes[2] = {GIFBlock::ExtensionIntroducer, ExtensionLabel()};
    Stream.WriteBuffer(bytes, 2);
}

TGIFExtensionList::TGIFExtensionList(TGIFSubImage& Frame) : TGIFList(Frame.OwnerImage()) {}

void TGIFExtensionList::LoadFromStream(TStream& Stream, TGIFSubImage& Frame) {
    uint8_t byte = 0;
    if (!TryReadByte(Stream, byte))
        return;
    // An image separator or trailer ends the extensions and is put back for the frame to read.
    while (byte != GIFBlock::ImageSeparator && byte != GIFBlock::Trailer) {
        if (byte != GIFBlock::ExtensionIntroducer) {
            // Any other byte is warned about and put back; the extensions read so far stay in the
            // list.
            ReportWarning(rlWarning, GIFMessages::InvalidExtensionIntroducer);
            PutBackByte(Stream);
            return;
        }
        const TGIFExtensionClass* kind = ResolveExtensionClass(Stream);
        if (!kind)
            throw GIFException(GIFMessages::UnknownExtension);
        // Steps back over the introducer so ReadCommonPart sees it together with the label.
        PutBackByte(Stream);
        // Owned here until it has read itself; a failed read destroys it.
        std::unique_ptr<TGIFExtension> extension = kind->Create(Frame);
        extension->LoadFromStream(Stream);
        AppendItem(std::move(extension));
        // End of stream after an extension ends the list without putting anything back.
        if (!TryReadByte(Stream, byte))
            return;
    }
    PutBackByte(Stream);
}
