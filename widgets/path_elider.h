// Shortens a file path to a pixel width the way a caption shows it: the middle of the folder part
// gives way to "...", the file name stays whole as long as it fits.
#pragma once

#include <QFontMetrics>
#include <QString>

// The path unchanged when it fits Width with Metrics. Otherwise the leading folders are replaced
// by "..." one by one, keeping the root (everything up to the first separator); then the folder
// part goes entirely ("...\name"); only when the file name alone is too wide is the name itself
// cut at its end. "&" has no special meaning.
QString ElidePath(const QString& Path, const QFontMetrics& Metrics, int Width);
