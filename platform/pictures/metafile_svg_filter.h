// The SVG the metafile libraries make holds text of the metafile's choosing, and those libraries
// do not escape it everywhere: a text record can close the markup around it and add elements of
// its own. Before the helper draws that SVG, every reference out of the document is removed, so
// drawing it opens no file and reaches nothing the metafile names.
#pragma once

#include <optional>

#include <QByteArray>

// Svg rewritten by an XML reader and writer, which escape every text and attribute afresh, and
// without: the document type and its entities, processing instructions, comments, references
// (href, url(...), CSS imports) that do not stay inside the document, and images that are not
// inline PNG, JPEG, GIF or BMP data. None when Svg is not well-formed XML.
std::optional<QByteArray> ConfineSvg(const QByteArray& Svg);
