/*
 * Keeps a process-wide registry of picture kinds under one recursive mutex, and a holder that
 * creates, loads, copies and replaces one graphic through it. Lookups scan newest first, so a
 * later registration shadows an earlier one for the same extension or clipboard format. Lookups
 * copy the entry or factory out and release the lock before a factory or loader runs. Loading
 * picks the kind from the file's leading bytes where it can, takes a prefetched graphic when one
 * is ready, and only then installs the result through SetGraphic, which hooks up the notifications
 * and fires OnChange.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/exceptions.h"
#include "platform/picture_prefetch.h"
#include "platform/picture_sniff.h"

namespace {

struct TFileFormat {
    std::string extension;
    std::string description;
    std::string className;
    TPicture::TGraphicFactory factory;
};

struct TClipFormat {
    TClipboardFormat format;
    std::string className;
    TPicture::TGraphicFactory factory;
};

// The picture kinds by file extension and by clipboard format. It starts empty: every kind,
// the platform's own bitmap too, is registered by the program (see RegisterPictureKinds).
struct TPictureFormats {
    std::recursive_mutex lock;
    std::vector<TFileFormat> files;
    std::vector<TClipFormat> clipboard;
};

TPictureFormats& PictureFormats() {
    // Built on first use, so registrations made from static initialisers in other files find it
    // constructed.
    static TPictureFormats formats;
    return formats;
}

// Passing each byte as unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Text;
}

// Only one leading dot is removed: "..png" becomes ".png".
std::string StripDot(const std::string& Extension) {
    return !Extension.empty() && Extension[0] == '.' ? Extension.substr(1) : Extension;
}

// A copy of the format an extension stands for, or none: the latest registration wins, so a kind
// can take an extension over.
std::optional<TFileFormat> LatestFileFormat(const std::string& Extension) {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    // Normalised as at registration, so ".PNG" and "png" find the same entry.
    const std::string key = Lower(StripDot(Extension));
    for (auto it = formats.files.rbegin(); it != formats.files.rend(); ++it)
        if (it->extension == key)
            return *it;
    return std::nullopt;
}

TPicture::TGraphicFactory FactoryForExtension(const std::string& Extension) {
    const std::optional<TFileFormat> format = LatestFileFormat(Extension);
    return format ? format->factory : nullptr;
}

// The extension whose kind reads FileName: the one its first bytes name when a kind is registered
// for it, else the file's own. A file that cannot be read keeps its own, so that its kind reports
// why.
std::string KindExtension(const std::string& FileName) {
    // path::extension keeps the dot, so "photo.JPG" gives ".JPG", then "jpg".
    std::string own = Lower(StripDot(std::filesystem::path(FileName).extension()));
    // Opening a FIFO or a device to look at it would wait on it, or take what it gives.
    std::error_code error;
    // A missing or unreadable path also lands here: the error_code overload reports failure as
    // false instead of throwing.
    if (!std::filesystem::is_regular_file(FileName, error))
        return own;
    std::ifstream file(FileName, std::ios::binary);
    if (!file)
        return own;
    // Zeroed, and only gcount bytes are passed on, so a file shorter than PictureSniffLength is
    // judged by the bytes it really has.
    uint8_t head[PictureSniffLength] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    std::string sniffed = SniffPictureExtension(head, static_cast<size_t>(file.gcount()));
    // An unrecognised signature, or one naming an unregistered extension, falls back to the file's
    // own extension.
    if (sniffed.empty() || !LatestFileFormat(sniffed))
        return own;
    // A format registered under several extensions ("jpg", "jpeg") keeps the file's own.
    const std::optional<TFileFormat> ownFormat = LatestFileFormat(own);
    const std::optional<TFileFormat> sniffedFormat = LatestFileFormat(sniffed);
    // sniffedFormat is present here because of the check above. A file named .png whose bytes name
    // a registered kind of another class is read by that kind.
    if (ownFormat && ownFormat->className == sniffedFormat->className &&
        ownFormat->description == sniffedFormat->description)
        return own;
    return sniffed;
}

} // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Attach() {
    if (!graphic_)
        return;
    // The lambdas capture this; they stay valid because the graphic is owned by graphic_ and dies
    // with the holder.
    graphic_->OnChange = [this](TObject*) { GraphicChanged(); };
    graphic_->OnProgress = [this](TObject* Sender, TProgressStage Stage, uint8_t Percent,
                                  bool Redraw, const TRect& R, const std::string& Msg) {
        // OnProgress is read at each call, so a handler set after attaching is still reached.
        if (OnProgress)
            OnProgress(Sender, Stage, Percent, Redraw, R, Msg);
    };
}

void TPicture::GraphicChanged() {
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> Graphic) {
    graphic_ = std::move(Graphic);
    // Assigning graphic_ has already destroyed the previous graphic; Attach skips null, but
    // OnChange fires for an emptied holder too.
    Attach();
    GraphicChanged();
}

void TPicture::LoadFromFile(const std::string& FileName) {
    const std::string extension = KindExtension(FileName);
    TGraphicFactory factory = FactoryForExtension(extension);
    if (!factory)
        throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    // Taken only after the kind check, so an unknown extension raises even when a prefetch exists.
    // SetGraphic's Attach replaces the prefetch's progress callback with this holder's.
    if (std::unique_ptr<TGraphic> prefetched = TakePrefetchedPicture(FileName)) {
        prefetched->CopyUnitDefaults();
        SetGraphic(std::move(prefetched));
        return;
    }
    std::unique_ptr<TGraphic> graphic = factory();
    // A factory that yields nothing leaves the holder unchanged, without an error.
    if (!graphic)
        return;
    // Set before loading so that the load's own progress reaches OnProgress; Attach hooks it up
    // only after the load.
    graphic->OnProgress = [this](TObject* Sender, TProgressStage Stage, uint8_t Percent,
                                 bool Redraw, const TRect& R, const std::string& Msg) {
        if (OnProgress)
            OnProgress(Sender, Stage, Percent, Redraw, R, Msg);
    };
    // Should the load throw, the exception leaves before SetGraphic, so the new graphic is
    // destroyed and graphic_ stays as it was.
    graphic->LoadFromFile(FileName);
    SetGraphic(std::move(graphic));
}

void TPicture::PrefetchFile(const std::string& FileName) {
    PrefetchFile(FileName, nullptr);
}

// Static: kinds that are unknown, or whose factory yields nothing, are skipped silently. The
// file's leading bytes are read on the calling thread.
void TPicture::PrefetchFile(const std::string& FileName, TProgressEvent OnLoadProgress) {
    TGraphicFactory factory = FactoryForExtension(KindExtension(FileName));
    if (!factory)
        return;
    std::unique_ptr<TGraphic> graphic = factory();
    if (!graphic)
        return;
    graphic->OnProgress = std::move(OnLoadProgress);
    StartPicturePrefetch(FileName, std::move(graphic));
}

void TPicture::SaveToFile(const std::string& FileName) {
    // An empty holder saves nothing and raises nothing.
    if (graphic_)
        graphic_->SaveToFile(FileName);
}

void TPicture::LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                       TPaletteHandle Palette) {
    TGraphicFactory factory;
    {
        TPictureFormats& formats = PictureFormats();
        std::lock_guard guard(formats.lock);
        // Newest first, matching the file-extension lookup.
        for (auto it = formats.clipboard.rbegin(); it != formats.clipboard.rend(); ++it)
            if (it->format == Format) {
                factory = it->factory;
                break;
            }
    }
    if (!factory)
        throw EInvalidGraphic("Unsupported clipboard format");
    std::unique_ptr<TGraphic> graphic = factory();
    // A throw here leaves the holder unchanged, as SetGraphic has not run yet.
    graphic->LoadFromClipboardFormat(Format, Data, std::move(Palette));
    SetGraphic(std::move(graphic));
}

void TPicture::Assign(const TPersistent& Source) {
    // Assigning a holder to itself changes nothing and fires no OnChange.
    if (&Source == this)
        return;
    const TGraphic* graphic = nullptr;
    // A holder is checked before a graphic; any other source goes to its own AssignTo through the
    // base class.
    if (const auto* picture = dynamic_cast<const TPicture*>(&Source))
        graphic = picture->graphic_.get();
    else if (const auto* asGraphic = dynamic_cast<const TGraphic*>(&Source))
        graphic = asGraphic;
    else {
        TPersistent::Assign(Source);
        return;
    }
    if (!graphic) {
        // A source holder with no graphic empties this one.
        SetGraphic(nullptr);
        return;
    }
    // A new graphic of the source's concrete kind, then filled by its Assign; whatever handlers
    // that copies over, SetGraphic's Attach replaces them with this holder's.
    std::unique_ptr<TGraphic> copy = graphic->NewOfSameKind();
    copy->Assign(*graphic);
    SetGraphic(std::move(copy));
}

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  const std::string& ClassName, TGraphicFactory Factory) {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    // Appended, never replaced, so unregistering the newer class uncovers an older registration of
    // the same extension.
    formats.files.push_back(
        {Lower(StripDot(Extension)), Description, ClassName, std::move(Factory)});
}

void TPicture::RegisterClipboardFormat(TClipboardFormat Format, const std::string& ClassName,
                                       TGraphicFactory Factory) {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    formats.clipboard.push_back({Format, ClassName, std::move(Factory)});
}

void TPicture::UnregisterGraphicClass(const std::string& ClassName) {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    std::erase_if(formats.files, [&](const TFileFormat& f) { return f.className == ClassName; });
    std::erase_if(formats.clipboard,
                  [&](const TClipFormat& f) { return f.className == ClassName; });
}

std::vector<std::string> TPicture::FileExtensions() {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    std::vector<std::string> extensions;
    // A linear check per entry keeps each extension once, in the order of its first registration.
    for (const TFileFormat& format : formats.files)
        if (std::find(extensions.begin(), extensions.end(), format.extension) == extensions.end())
            extensions.push_back(format.extension);
    return extensions;
}

bool TPicture::SupportsExtension(const std::string& Extension) {
    return FactoryForExtension(Extension) != nullptr;
}

bool TPicture::SupportsClipboardFormat(TClipboardFormat Format) {
    TPictureFormats& formats = PictureFormats();
    std::lock_guard guard(formats.lock);
    // True for any registration of the format, whatever its class.
    return std::any_of(formats.clipboard.begin(), formats.clipboard.end(),
                       [&](const TClipFormat& f) { return f.format == Format; });
}

std::string TPicture::FileFormatDescription(const std::string& Extension) {
    const std::optional<TFileFormat> format = LatestFileFormat(Extension);
    return format ? format->description : std::string();
}

std::string TPicture::FileFormatClassName(const std::string& Extension) {
    const std::optional<TFileFormat> format = LatestFileFormat(Extension);
    return format ? format->className : std::string();
}

std::unique_ptr<TGraphic> TPicture::CreateGraphicOfClass(const std::string& ClassName) {
    TGraphicFactory factory;
    {
        TPictureFormats& formats = PictureFormats();
        std::lock_guard guard(formats.lock);
        // Only file registrations are searched: a kind registered solely for a clipboard format
        // yields null here.
        for (auto it = formats.files.rbegin(); it != formats.files.rend(); ++it)
            if (it->className == ClassName) {
                factory = it->factory;
                break;
            }
    }
    // The factory runs after the lock is released; no match gives null.
    return factory ? factory() : nullptr;
}
