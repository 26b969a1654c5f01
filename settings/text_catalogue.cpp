#include "settings/text_catalogue.h"

#include <array>

namespace {

constexpr TTextOwner Main = TTextOwner::MainWindow;
constexpr TTextOwner Prefs = TTextOwner::Preferences;

constexpr std::array Catalogue{
    TCatalogueEntry{"Actions", "OpenFile", "Open", Main},
    TCatalogueEntry{"Actions", "OpenFilePreview", "with Preview", Main},
    TCatalogueEntry{"Actions", "CloseFile", "Close", Main},
    TCatalogueEntry{"Actions", "CopyImage", "Copy", Main},
    TCatalogueEntry{"Actions", "ShowComments", "Show Comments", Main},
    TCatalogueEntry{"Actions", "HideComments", "Hide Comments", Main},
    TCatalogueEntry{"Actions", "BackColor", "Choose Background color", Main},
    TCatalogueEntry{"Actions", "PickBackColor", "pick", Main},
    TCatalogueEntry{"Actions", "AnimationSpeed", "Animation Speed", Main},
    TCatalogueEntry{"Actions", "Zoom", "Select Zoom", Main},
    TCatalogueEntry{"Actions", "Start", "Start", Main},
    TCatalogueEntry{"Actions", "Pause", "Pause", Main},
    TCatalogueEntry{"Actions", "Stop", "Stop", Main},
    TCatalogueEntry{"Actions", "FrameControl", "Frame control", Main},
    TCatalogueEntry{"Actions", "Config", "Set Preferences", Main},
    TCatalogueEntry{"Actions", "SaveWinSize", "Save current size as minimum", Main},
    TCatalogueEntry{"Actions", "About", "Display About", Main},

    TCatalogueEntry{"FrameControl", "firstFrame", "&First frame", Main},
    TCatalogueEntry{"FrameControl", "priorFrame", "&Prior frame", Main},
    TCatalogueEntry{"FrameControl", "nextFrame", "&Next frame", Main},
    TCatalogueEntry{"FrameControl", "lastFrame", "&Last frame", Main},

    TCatalogueEntry{"Zoom", "zoom100", "100%", Main},
    TCatalogueEntry{"Zoom", "zoomToWidth", "Adjust to &width", Main},
    TCatalogueEntry{"Zoom", "zoomToHeight", "Adjust to &height", Main},

    TCatalogueEntry{"Specifications", "Current", "Current", Main},
    TCatalogueEntry{"Specifications", "PickColorHint",
                    "Release button over the desired background color or press <Esc> to cancel",
                    Main},

    TCatalogueEntry{"Error", "InvalidFormat", "Unknown image format", Main},
    TCatalogueEntry{"Error", "Severity0", "Information", Main},
    TCatalogueEntry{"Error", "Severity1", "Warning", Main},
    TCatalogueEntry{"Error", "Severity2", "Error", Main},

    TCatalogueEntry{"ImageName", "Empty", "Empty", Main},
    TCatalogueEntry{"ImageName", "Unknown", "Unknown", Main},
    TCatalogueEntry{"ImageName", "AnimatedGif", "Animated Gif", Main},
    TCatalogueEntry{"ImageName", "Gif", "Gif", Main},
    TCatalogueEntry{"ImageName", "Jpeg", "Jpeg", Main},
    TCatalogueEntry{"ImageName", "Bitmap", "Bitmap", Main},
    TCatalogueEntry{"ImageName", "Icon", "Icon", Main},
    TCatalogueEntry{"ImageName", "EnhancedMetafile", "Enhanced metafile", Main},
    TCatalogueEntry{"ImageName", "Metafile", "Metafile", Main},
    TCatalogueEntry{"ImageName", "AllImage", "All known images", Main},

    TCatalogueEntry{"ContextMenu", "Command", "View with %s", Prefs},
    TCatalogueEntry{"ContextMenu", "Ask",
                    "Do you wish to add \"View with %0:s\" to the \"Open With\" menu of Gif files?",
                    Prefs},

    TCatalogueEntry{"Preferences", "GroupShow", " Show ", Prefs},
    TCatalogueEntry{"Preferences", "GroupLanguage", " &Language ", Prefs},
    TCatalogueEntry{"Preferences", "GroupTooBarPos", " &Tool bar position ", Prefs},
    TCatalogueEntry{"Preferences", "GroupAnimation", " Animation ", Prefs},
    TCatalogueEntry{"Preferences", "GroupShellExt", " &Shell Extensions ", Prefs},
    TCatalogueEntry{"Preferences", "GroupProgram", " Program ", Prefs},
    TCatalogueEntry{"Preferences", "StatusBar", "Status &bar", Prefs},
    TCatalogueEntry{"Preferences", "ShowHints", "Button &hints", Prefs},
    TCatalogueEntry{"Preferences", "Loop", "C&ontinuous", Prefs},
    TCatalogueEntry{"Preferences", "AutoPlay", "&Auto play", Prefs},
    TCatalogueEntry{"Preferences", "CenterForm", "After resize, center &form", Prefs},
    TCatalogueEntry{"Preferences", "SetSizeToImage", "Set &window size to image's", Prefs},
    TCatalogueEntry{"Preferences", "SaveOnExit", "Save options on e&xit", Prefs},
    TCatalogueEntry{"Preferences", "Button_Ok", "Ok", Prefs},
    TCatalogueEntry{"Preferences", "Button_Cancel", "Cancel", Prefs},
    TCatalogueEntry{"Preferences", "Button_Save", "Sa&ve", Prefs},

    TCatalogueEntry{"LanguageFile", "ButtonHint", "Create language file", Prefs},
    TCatalogueEntry{"LanguageFile", "OnCreate", "Create language file for", Prefs},
    TCatalogueEntry{"LanguageFile", "BasedOn", "based on", Prefs},
    TCatalogueEntry{"LanguageFile", "QuestionMark", "?", Prefs},
    TCatalogueEntry{"LanguageFile", "LanguageFile", "Language file", Prefs},
    TCatalogueEntry{"LanguageFile", "SendIt",
                    "<-- New languages files are welcome at Varnholt (see About) -->", Prefs},
    TCatalogueEntry{"LanguageFile", "Edit", "Edit language file", Prefs},
};

} // namespace

std::span<const TCatalogueEntry> TextCatalogue() {
    return Catalogue;
}

const TCatalogueEntry* FindCatalogueEntry(const QString& Section, const QString& Key) {
    for (const TCatalogueEntry& entry : Catalogue) {
        if (Section.compare(QLatin1String(entry.Section), Qt::CaseInsensitive) == 0 &&
            Key.compare(QLatin1String(entry.Key), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}
