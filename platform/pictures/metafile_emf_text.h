// The enhanced-metafile library writes a text record's characters into the SVG as a character
// data section without looking for its end: "]]>" in a text ends the section early and leaves a
// document that is no XML (or, in a hostile file, one with markup of the file's choosing). It is
// changed in the file's text records before the library reads them, so that such a text is
// drawn instead of failing the whole picture.
#pragma once

#include <vector>

// Rewrites, in place and without changing any length, the characters of every text record of
// the enhanced metafile in Data (wide and single-byte text outputs): the ">" of "]]>" becomes the
// look-alike U+203A (single-byte: the Windows code page's 0x9B). Records that do not fit are left
// alone.
void TameEnhancedMetafileText(std::vector<char>& Data);
