// Base classes of the GIF model: an item that belongs to an image, and an owning list of items.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gif/gif_types.h"
#include "platform/persistent.h"

class TGIFImage;
class TStream;

class TGIFItem : public TPersistent {
public:
    explicit TGIFItem(TGIFImage* OwnerImage) : ownerImage_(OwnerImage) {}

    TGIFImage* OwnerImage() const { return ownerImage_; }

    // The lowest GIF revision that can hold this item.
    virtual TGIFRevision RequiredRevision() const { return rev87a; }
    // Forwards a non-fatal problem to the owner image's warning sink.
    virtual void ReportWarning(TGIFReportLevel Level, const std::string& Message);

    virtual void SaveToStream(TStream& Stream) = 0;
    virtual void LoadFromStream(TStream& Stream) = 0;
    // Creates (replaces) the file and saves into it.
    void SaveToFileName(const std::string& Path);
    // Opens the file read-only and loads from it.
    void LoadFromFileName(const std::string& Path);

    std::string ClassName() const override { return "TGIFItem"; }

private:
    TGIFImage* ownerImage_;
};

// An ordered list that owns its items; destroying the list destroys them, first to last.
class TGIFList : public TPersistent {
public:
    explicit TGIFList(TGIFImage* OwnerImage) : ownerImage_(OwnerImage) {}
    ~TGIFList() override { ClearItems(); }

    TGIFImage* OwnerImage() const { return ownerImage_; }

    int ItemCount() const { return static_cast<int>(items_.size()); }
    TGIFItem& ItemAt(int Index) const { return *items_.at(static_cast<size_t>(Index)); }
    int IndexOf(const TGIFItem* Item) const;
    // Takes ownership; returns the new index.
    int AppendItem(std::unique_ptr<TGIFItem> Item);
    // Removes without destroying; the caller takes ownership. Null when Item is not listed.
    std::unique_ptr<TGIFItem> ExtractItem(const TGIFItem* Item);
    // Removes and destroys.
    void DeleteItemAt(int Index);
    void ClearItems();

    virtual void ReportWarning(TGIFReportLevel Level, const std::string& Message);
    // Writes every item in list order.
    virtual void SaveToStream(TStream& Stream);

    std::string ClassName() const override { return "TGIFList"; }

private:
    TGIFImage* ownerImage_;
    std::vector<std::unique_ptr<TGIFItem>> items_;
};
