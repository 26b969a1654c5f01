// TPicture: a holder of one picture of any kind. It loads a file by its extension through the
// list of picture formats, forwards the picture's change and progress notifications, and copies
// pictures. The list starts empty: the program registers every kind, the bitmap too, in one place
// (viewer/picture_kinds.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard_format.h"
#include "platform/graphic.h"

class TPicture : public TPersistent {
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;
    using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

    TPicture();
    ~TPicture() override;

    // The picture held, or null.
    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes the picture over (null empties the holder).
    void SetGraphic(std::unique_ptr<TGraphic> Graphic);

    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Chooses the picture kind by the file's first bytes when they carry the signature of a
    // registered kind (see SniffPictureExtension), else by its lower-case extension. Raises
    // EInvalidGraphic "Unknown picture file extension (.xyz)" for an extension no kind is
    // registered for. The held picture is replaced only when the load succeeds.
    void LoadFromFile(const std::string& FileName);
    // Starts loading FileName on a worker thread, so that the next LoadFromFile of that file,
    // unchanged since, takes the picture (or the load's failure) instead of reading the file
    // again. For a program about to open the file it was started with; the picture kind is
    // created here, the file read and decoded on the worker.
    static void PrefetchFile(const std::string& FileName);
    // As PrefetchFile; the picture reports its progress to OnLoadProgress on the worker thread
    // while it is read, so that a reader of what it has decoded so far can follow it.
    static void PrefetchFile(const std::string& FileName, TProgressEvent OnLoadProgress);
    void SaveToFile(const std::string& FileName);
    void LoadFromClipboardFormat(TClipboardFormat Format, const TClipboardData& Data,
                                 TPaletteHandle Palette);

    // From another picture holder or a picture: a copy of it. None empties the holder.
    void Assign(const TPersistent& Source) override;

    TNotifyEvent OnChange;
    TProgressEvent OnProgress;

    // The picture formats, keyed by lower-case extension without the dot; the latest registration
    // of an extension or clipboard format wins.
    static void RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                   const std::string& ClassName, TGraphicFactory Factory);
    static void RegisterClipboardFormat(TClipboardFormat Format, const std::string& ClassName,
                                        TGraphicFactory Factory);
    // Removes every file and clipboard format of the kind.
    static void UnregisterGraphicClass(const std::string& ClassName);
    static bool SupportsExtension(const std::string& Extension);
    // Every registered extension, lower case without the dot, each once, in the order of their
    // first registration.
    static std::vector<std::string> FileExtensions();
    static bool SupportsClipboardFormat(TClipboardFormat Format);
    // The description and the class registered for an extension; empty when there is none.
    static std::string FileFormatDescription(const std::string& Extension);
    static std::string FileFormatClassName(const std::string& Extension);
    // A new picture of a registered kind; null when the kind is not registered.
    static std::unique_ptr<TGraphic> CreateGraphicOfClass(const std::string& ClassName);

    std::string ClassName() const override { return "TPicture"; }

private:
    void Attach();
    void GraphicChanged();

    std::unique_ptr<TGraphic> graphic_;
};
