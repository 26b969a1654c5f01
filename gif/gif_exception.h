// GIFException and the fixed English messages of the GIF library, in one place so that tests and
// callers can compare against them.
#pragma once

#include "platform/exceptions.h"

// Reuses the EInvalidGraphic constructors, so a handler that catches EInvalidGraphic also catches
// every GIFException the library raises.
class GIFException : public EInvalidGraphic {
public:
    using EInvalidGraphic::EInvalidGraphic;
};

namespace GIFMessages {
// Reading
inline constexpr const char* PrematureEnd = "Premature end of data";
inline constexpr const char* InvalidSignature = "Invalid GIF signature";
inline constexpr const char* InvalidScreenColors =
    "Invalid number of colors specified in Screen Descriptor";
inline constexpr const char* InvalidImageColors =
    "Invalid number of colors specified in Image Descriptor";
inline constexpr const char* UnknownExtension = "Unknown extension type";
inline constexpr const char* UnknownBlockType = "Unknown GIF block type";
inline constexpr const char* InvalidExtensionIntroducer = "Invalid extension introducer";
// Raised when a frame's left or top plus its size passes the logical screen's width or height.
inline constexpr const char* ImageExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* InvalidTrailer = "Invalid Image trailer";
// Raised by TGIFImage::SetWidth and SetHeight when the new size would cut off the right or bottom
// edge of any frame; the size is left as it was.
inline constexpr const char* ImageWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* ImageHeightTooSmall = "Image height too small for contained frames";
// Raised by TGIFImage::ReservePixels when a frame's pixels, the composite area and what the image
// already reserved would pass GIFPixelLimit together.
inline constexpr const char* ImageTooLarge = "Image size exceeds the pixel limit";
// Frames
inline constexpr const char* ImageEmpty = "Image is empty";
inline constexpr const char* InvalidPixelCoordinates = "Invalid pixel coordinates";
// Rendering
inline constexpr const char* UnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* InvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* ImageHasNoDIB = "Image has no DIB";
inline constexpr const char* ScanLineOutOfRange = "Scan line index out of range";
inline constexpr const char* DIBAllocationFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* OutOfSystemResources = "Out of system resources";
// Raised by TGIFImage::GetPalette when it is entered again while it is still running, which
// happens when neither the image nor its first frame has a table to give.
inline constexpr const char* NoColorTable = "No global or local color table defined";
// LZW decoding
inline constexpr const char* BitBufferUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* CircularTableEntry = "Circular decoder table entry";
// Colour tables
inline constexpr const char* ColorTableOverflow = "Color table overflow";
inline constexpr const char* InvalidColorIndex = "Invalid color index";
inline constexpr const char* ColorTableEmpty = "Color table is empty";
// Extensions
inline constexpr const char* ExtensionLabelMismatch =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* UnsupportedAppBlockSize =
    "Unsupported Application Extension block size";
inline constexpr const char* InvalidData = "Invalid GIF data";
// Writing
inline constexpr const char* UnsupportedVersion = "Unsupported GIF version";
// Raised by the encoder for a pixel index at or above the table size; bytes already written stay
// in the stream.
inline constexpr const char* ColorNotInTable = "Color not in color table";
inline constexpr const char* InvalidStreamOperation = "Invalid stream operation";
// Optimizing
inline constexpr const char* InvalidReductionMethod = "Invalid reduction method";
// Copying and the clipboard
inline constexpr const char* ObjectTypeNotSupported = "Object type not supported for operation";
// Raised by TGIFImage::LoadFromClipboardFormat for an empty block and for any format other than
// the GIF format and cfBitmap.
inline constexpr const char* UnsupportedClipboardFormat = "Unsupported clipboard format";
// Raised by TGIFImage::SaveToClipboardFormat when OfferGIFFile returns false, after the composite
// bitmap has already filled the format and data out-parameters.
inline constexpr const char* ClipboardStoreFailed = "Failed to store GIF on clipboard";
} // namespace GIFMessages
