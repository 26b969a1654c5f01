// Colours given on the command line.
#pragma once

#include <QString>
#include <optional>

#include "platform/color.h"

// "RRGGBB" (six hex digits) as a colour; nothing for anything else.
std::optional<TColor> ParseColorOption(const QString& Text);
