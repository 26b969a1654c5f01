/*
 * Implements the base item and the owning list of the GIF model. Both forward warnings to the
 * owner image when one is set and drop them otherwise. The list keeps its items in a vector of
 * unique pointers and always takes an entry out of the vector before destroying it.
 */
#include "gif/gif_item.h"

#include <algorithm>

#include "gif/gif_image.h"
#include "platform/stream.h"

void TGIFItem::ReportWarning(TGIFReportLevel Level, const std::string& Message) {
    if (ownerImage_)
        ownerImage_->ReportWarning(this, Level, Message);
}

// fmCreate creates the file or replaces an existing one before anything is written.
void TGIFItem::SaveToFileName(const std::string& Path) {
    TFileStream stream(Path, fmCreate);
    SaveToStream(stream);
}

void TGIFItem::LoadFromFileName(const std::string& Path) {
    TFileStream stream(Path, fmOpenRead);
    LoadFromStream(stream);
}

int TGIFList::IndexOf(const TGIFItem* Item) const {
    // Items are mostly looked up right after they were appended: search from the end.
    for (int i = ItemCount() - 1; i >= 0; --i)
        if (items_[static_cast<size_t>(i)].get() == Item)
            return i;
    return -1;
}

int TGIFList::AppendItem(std::unique_ptr<TGIFItem> Item) {
    items_.push_back(std::move(Item));
    return ItemCount() - 1;
}

std::unique_ptr<TGIFItem> TGIFList::ExtractItem(const TGIFItem* Item) {
    const int index = IndexOf(Item);
    if (index < 0)
        return nullptr;
    std::unique_ptr<TGIFItem> item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

// at() throws std::out_of_range for a bad Index before the list is changed.
void TGIFList::DeleteItemAt(int Index) {
    std::unique_ptr<TGIFItem> item = std::move(items_.at(static_cast<size_t>(Index)));
    items_.erase(items_.begin() + Index);
    // Destroyed after it left the list, so its destructor finds nothing to unlink.
    item.reset();
}

// The vector is moved out and emptied before any item is destroyed, so while the items die (first
// to last) the list already reads as empty.
void TGIFList::ClearItems() {
    std::vector<std::unique_ptr<TGIFItem>> items = std::move(items_);
    items_.clear();
    for (auto& item : items)
        item.reset();
}

void TGIFList::ReportWarning(TGIFReportLevel Level, const std::string& Message) {
    if (ownerImage_)
        ownerImage_->ReportWarning(this, Level, Message);
}

// Each item writes itself; the list adds nothing before, between or after them.
void TGIFList::SaveToStream(TStream& Stream) {
    for (auto& item : items_)
        item->SaveToStream(Stream);
}
