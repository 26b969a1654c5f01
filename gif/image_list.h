// The frames of an image, in file order.
#pragma once

#include "gif/gif_item.h"
#include "gif/sub_image.h"

class TGIFImageList : public TGIFList {
public:
    using TGIFList::TGIFList;

    TGIFSubImage& Frame(int Index) const { return static_cast<TGIFSubImage&>(ItemAt(Index)); }

    // Reads frames until the trailer, the end of the data or a byte that starts no block.
    void LoadFromStream(TStream& Stream, TGIFImage& Image);
    // Writes every frame, reporting progress after each.
    void SaveToStream(TStream& Stream) override;
    std::string ClassName() const override { return "TGIFImageList"; }
};

// The trailer (";"): lives only for one read or write.
class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) override;
    std::string ClassName() const override { return "TGIFTrailer"; }
};
