/*
 * Holds the fixed table of replaceable texts and looks entries up by section and key. The table's
 * order carries meaning: TTextStore keeps its texts in a vector parallel to it and finds an
 * entry's slot from the entry's address. Inserting an entry anywhere therefore keeps the store in
 * step but moves every later slot. The entries are compile-time constants, so pointers returned
 * here stay valid for the whole run.
 */
#include "settings/text_catalogue.h"

#include <array>

namespace {

// The element type and count are deduced from the initialisers, so adding a line needs no other
// edit here. Keys repeat across sections ("Loop" in Preferences and in Inspector), and a section
// name may also be a key ("FrameControl"). Lookups match section and key together, so these never
// collide. "&" marks a menu mnemonic. The Preferences "Group" captions carry one blank on each
// side, which TTextStore restores whatever blanks a file gives. Placeholder styles differ between
// entries ("%s", "%0:s", "%1").
constexpr std::array Catalogue{
    TCatalogueEntry{"Actions", "OpenFile", "Open"},
    TCatalogueEntry{"Actions", "OpenFilePreview", "with Preview"},
    TCatalogueEntry{"Actions", "CloseFile", "Close"},
    TCatalogueEntry{"Actions", "CopyImage", "Copy"},
    TCatalogueEntry{"Actions", "ShowComments", "Show Comments"},
    TCatalogueEntry{"Actions", "HideComments", "Hide Comments"},
    TCatalogueEntry{"Actions", "BackColor", "Choose Background color"},
    TCatalogueEntry{"Actions", "PickBackColor", "pick"},
    TCatalogueEntry{"Actions", "AnimationSpeed", "Animation Speed"},
    TCatalogueEntry{"Actions", "Zoom", "Select Zoom"},
    TCatalogueEntry{"Actions", "Start", "Start"},
    TCatalogueEntry{"Actions", "Pause", "Pause"},
    TCatalogueEntry{"Actions", "Stop", "Stop"},
    TCatalogueEntry{"Actions", "FrameControl", "Frame control"},
    TCatalogueEntry{"Actions", "Config", "Set Preferences"},
    TCatalogueEntry{"Actions", "SaveWinSize", "Save current size as minimum"},
    TCatalogueEntry{"Actions", "About", "Display About"},
    TCatalogueEntry{"Actions", "SaveFrame", "Save frame as..."},
    TCatalogueEntry{"Actions", "ExportFrames", "Export frames..."},
    TCatalogueEntry{"Actions", "SaveGif", "Save GIF as..."},
    TCatalogueEntry{"Actions", "SpeedUp", "Faster"},
    TCatalogueEntry{"Actions", "SlowDown", "Slower"},

    TCatalogueEntry{"FrameControl", "firstFrame", "&First frame"},
    TCatalogueEntry{"FrameControl", "priorFrame", "&Prior frame"},
    TCatalogueEntry{"FrameControl", "nextFrame", "&Next frame"},
    TCatalogueEntry{"FrameControl", "lastFrame", "&Last frame"},

    TCatalogueEntry{"Zoom", "zoom100", "100%"},
    TCatalogueEntry{"Zoom", "zoomToWidth", "Adjust to &width"},
    TCatalogueEntry{"Zoom", "zoomToHeight", "Adjust to &height"},
    // The zoom steps, best fit and full screen of the picture's menu.
    TCatalogueEntry{"Zoom", "zoomIn", "Zoom &in"},
    TCatalogueEntry{"Zoom", "zoomOut", "Zoom &out"},
    TCatalogueEntry{"Zoom", "zoomBestFit", "&Best fit"},
    TCatalogueEntry{"Zoom", "fullScreen", "F&ull screen"},

    TCatalogueEntry{"Specifications", "Current", "Current"},
    TCatalogueEntry{"Specifications", "PickColorHint",
                    "Release button over the desired background color or press <Esc> to cancel"},

    TCatalogueEntry{"Saves", "PictureFilter", "PNG picture (*.png);;GIF picture (*.gif)"},
    TCatalogueEntry{"Saves", "GifFilter", "GIF animation (*.gif)"},
    TCatalogueEntry{"Saves", "ReplaceShown", "%s is the picture being shown. Replace it?"},
    TCatalogueEntry{"Saves", "Failed", "Cannot save %s: %s"},
    TCatalogueEntry{"Saves", "Exporting", "Exporting frames..."},
    TCatalogueEntry{"Saves", "ApplySpeed", "Write the playback speed (%s) into the delays"},
    TCatalogueEntry{"Saves", "SetLoop", "Repeat count (0: forever)"},
    TCatalogueEntry{"Saves", "Sizes", "Size now: %s bytes, saved: %s bytes"},

    TCatalogueEntry{"Error", "InvalidFormat", "Unknown image format"},
    TCatalogueEntry{"Error", "Severity0", "Information"},
    TCatalogueEntry{"Error", "Severity1", "Warning"},
    TCatalogueEntry{"Error", "Severity2", "Error"},

    TCatalogueEntry{"ImageName", "Empty", "Empty"},
    TCatalogueEntry{"ImageName", "Unknown", "Unknown"},
    TCatalogueEntry{"ImageName", "AnimatedGif", "Animated Gif"},
    TCatalogueEntry{"ImageName", "Gif", "Gif"},
    TCatalogueEntry{"ImageName", "Jpeg", "Jpeg"},
    TCatalogueEntry{"ImageName", "Bitmap", "Bitmap"},
    TCatalogueEntry{"ImageName", "Icon", "Icon"},
    TCatalogueEntry{"ImageName", "EnhancedMetafile", "Enhanced metafile"},
    TCatalogueEntry{"ImageName", "Metafile", "Metafile"},
    TCatalogueEntry{"ImageName", "Png", "Png"},
    TCatalogueEntry{"ImageName", "Webp", "WebP"},
    TCatalogueEntry{"ImageName", "Tiff", "Tiff"},
    TCatalogueEntry{"ImageName", "Tga", "Targa"},
    TCatalogueEntry{"ImageName", "Svg", "Svg drawing"},
    TCatalogueEntry{"ImageName", "Netpbm", "Netpbm"},
    TCatalogueEntry{"ImageName", "Xpm", "X pixmap"},
    TCatalogueEntry{"ImageName", "Xbm", "X bitmap"},
    TCatalogueEntry{"ImageName", "Icns", "Apple icon"},
    TCatalogueEntry{"ImageName", "Wbmp", "Wireless bitmap"},
    TCatalogueEntry{"ImageName", "AllFiles", "All files"},
    TCatalogueEntry{"ImageName", "AllImage", "All known images"},

    TCatalogueEntry{"ContextMenu", "Command", "View with %s"},
    TCatalogueEntry{
        "ContextMenu", "Ask",
        "Do you wish to add \"View with %0:s\" to the \"Open With\" menu of Gif files?"},

    TCatalogueEntry{"Preferences", "GroupShow", " Show "},
    TCatalogueEntry{"Preferences", "GroupLanguage", " &Language "},
    TCatalogueEntry{"Preferences", "GroupTooBarPos", " &Tool bar position "},
    TCatalogueEntry{"Preferences", "GroupAnimation", " Animation "},
    TCatalogueEntry{"Preferences", "GroupShellExt", " &Shell Extensions "},
    TCatalogueEntry{"Preferences", "GroupProgram", " Program "},
    TCatalogueEntry{"Preferences", "StatusBar", "Status &bar"},
    TCatalogueEntry{"Preferences", "ShowHints", "Button &hints"},
    TCatalogueEntry{"Preferences", "Loop", "C&ontinuous"},
    TCatalogueEntry{"Preferences", "AutoPlay", "&Auto play"},
    TCatalogueEntry{"Preferences", "BrowserTiming", "Ti&ming as in web browsers"},
    TCatalogueEntry{"Preferences", "CenterForm", "After resize, center &form"},
    TCatalogueEntry{"Preferences", "SetSizeToImage", "Set &window size to image's"},
    TCatalogueEntry{"Preferences", "SaveOnExit", "Save options on e&xit"},
    TCatalogueEntry{"Preferences", "Button_Ok", "Ok"},
    TCatalogueEntry{"Preferences", "Button_Cancel", "Cancel"},
    TCatalogueEntry{"Preferences", "Button_Save", "Sa&ve"},

    TCatalogueEntry{"Inspector", "Inspector", "Frame &inspector"},
    TCatalogueEntry{"Inspector", "Frame", "Frame"},
    TCatalogueEntry{"Inspector", "Delay", "Delay (1/100 s)"},
    TCatalogueEntry{"Inspector", "Played", "Played (ms)"},
    TCatalogueEntry{"Inspector", "Disposal", "Disposal"},
    TCatalogueEntry{"Inspector", "Rectangle", "Rectangle"},
    TCatalogueEntry{"Inspector", "ColorTable", "Color table"},
    TCatalogueEntry{"Inspector", "Transparent", "Transparent"},
    TCatalogueEntry{"Inspector", "Interlaced", "Interlaced"},
    TCatalogueEntry{"Inspector", "Held", "Held"},
    TCatalogueEntry{"Inspector", "Version", "Version"},
    TCatalogueEntry{"Inspector", "Screen", "Logical screen"},
    TCatalogueEntry{"Inspector", "GlobalTable", "Global table"},
    TCatalogueEntry{"Inspector", "Background", "Background index"},
    TCatalogueEntry{"Inspector", "Loop", "Loop count"},
    TCatalogueEntry{"Inspector", "Frames", "Frames"},
    TCatalogueEntry{"Inspector", "PlayTime", "Play time"},
    TCatalogueEntry{"Inspector", "FileSize", "File size"},
    TCatalogueEntry{"Inspector", "Comments", "Comments"},
    TCatalogueEntry{"Inspector", "Kind", "Kind"},
    TCatalogueEntry{"Inspector", "Size", "Size"},
    TCatalogueEntry{"Inspector", "Depth", "Color depth"},
    TCatalogueEntry{"Inspector", "None", "none"},
    TCatalogueEntry{"Inspector", "Endless", "endless"},
    TCatalogueEntry{"Inspector", "Global", "global"},
    TCatalogueEntry{"Inspector", "Yes", "yes"},
    TCatalogueEntry{"Inspector", "Disposal0", "not given"},
    TCatalogueEntry{"Inspector", "Disposal1", "keep"},
    TCatalogueEntry{"Inspector", "Disposal2", "background"},
    TCatalogueEntry{"Inspector", "Disposal3", "previous"},
    TCatalogueEntry{"Inspector", "DisposalReserved", "reserved"},

    TCatalogueEntry{"LanguageFile", "ButtonHint", "Create language file"},
    TCatalogueEntry{"LanguageFile", "OnCreate", "Create language file for"},
    TCatalogueEntry{"LanguageFile", "BasedOn", "based on"},
    TCatalogueEntry{"LanguageFile", "QuestionMark", "?"},
    TCatalogueEntry{"LanguageFile", "LanguageFile", "Language file"},
    TCatalogueEntry{"LanguageFile", "SendIt",
                    "<-- New languages files are welcome at Varnholt (see About) -->"},
    TCatalogueEntry{"LanguageFile", "Edit", "Edit language file"},

    TCatalogueEntry{"Browse", "NextPicture", "&Next picture"},
    TCatalogueEntry{"Browse", "PreviousPicture", "&Previous picture"},
    TCatalogueEntry{"Browse", "FirstPicture", "&First picture"},
    TCatalogueEntry{"Browse", "LastPicture", "&Last picture"},
    TCatalogueEntry{"Browse", "Position", "%1 of %2"},
};

} // namespace

// Returns a view over the static table, not a copy, so the result's data() is the table's first
// element. TTextStore relies on this to turn an entry's address into an index, which is why
// callers must pass entries taken from here.
std::span<const TCatalogueEntry> TextCatalogue() {
    return Catalogue;
}

// Each call scans from the first entry, and the first entry whose section and key both match wins.
// Two entries in one section that differed only by case would leave the later one unreachable.
const TCatalogueEntry* FindCatalogueEntry(const QString& Section, const QString& Key) {
    for (const TCatalogueEntry& entry : Catalogue) {
        // Case folding lets "preferences"/"statusbar" in a language file find
        // Preferences/StatusBar. A key without its section matches nothing.
        if (Section.compare(QLatin1String(entry.Section), Qt::CaseInsensitive) == 0 &&
            Key.compare(QLatin1String(entry.Key), Qt::CaseInsensitive) == 0)
            return &entry;
    }
    // An unknown or empty section or key gives nullptr. TTextStore then ignores the value, or
    // returns an empty text.
    return nullptr;
}
