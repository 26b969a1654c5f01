// GIF extension blocks: the base of every kind, the class descriptors that choose the kind for a
// block, and the frame's owning list of extensions.
#pragma once

#include <cstdint>
#include <memory>

#include "gif/gif_item.h"

class TGIFSubImage;
class TGIFExtension;

// Describes one extension kind: its label, how it refines itself from the bytes that follow the
// label, and how to make one.
struct TGIFExtensionClass {
    const char* Name;
    uint8_t Label;
    // With the stream just after the label: the class that must read the block, Self when the
    // kind does not refine itself, or null when the block cannot be read.
    const TGIFExtensionClass* (*ResolveSubclass)(const TGIFExtensionClass& Self, TStream& Stream);
    std::unique_ptr<TGIFExtension> (*Create)(TGIFSubImage& Frame);
};

// The class that must read the extension whose introducer was just read, or null. The stream is
// left where it was found.
const TGIFExtensionClass* ResolveExtensionClass(TStream& Stream);

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage& Frame);
    // Unlinks itself from the frame's extension list.
    ~TGIFExtension() override;

    TGIFSubImage& OwnerFrame() const { return ownerFrame_; }

    TGIFRevision RequiredRevision() const override { return rev89a; }
    virtual const TGIFExtensionClass& ExtensionClass() const = 0;
    uint8_t ExtensionLabel() const { return ExtensionClass().Label; }

    std::string ClassName() const override { return ExtensionClass().Name; }

    // Default refinement: the class itself.
    static const TGIFExtensionClass* ResolveSelf(const TGIFExtensionClass& Self, TStream& Stream);

protected:
    // Reads "!" and the label and checks both.
    void ReadCommonPart(TStream& Stream);
    // Writes "!" and the label.
    void WriteCommonPart(TStream& Stream);

private:
    TGIFSubImage& ownerFrame_;
};

class TGIFExtensionList : public TGIFList {
public:
    explicit TGIFExtensionList(TGIFSubImage& Frame);

    TGIFExtension& Extension(int Index) const { return static_cast<TGIFExtension&>(ItemAt(Index)); }
    // Reads the extension blocks that precede an image descriptor.
    void LoadFromStream(TStream& Stream, TGIFSubImage& Frame);
    std::string ClassName() const override { return "TGIFExtensionList"; }
};
