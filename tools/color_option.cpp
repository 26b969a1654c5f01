/*
 * Parses six hex digits, RRGGBB, into a TColor and gives nothing for any other text.
 */
#include "tools/color_option.h"

#include <QRegularExpression>

std::optional<TColor> ParseColorOption(const QString& Text) {
    static const QRegularExpression sixHexDigits("^[0-9A-Fa-f]{6}$");
    if (!sixHexDigits.match(Text).hasMatch())
        return std::nullopt;
    const uint rgb = Text.toUInt(nullptr, 16);
    // Example: "12A46C" gives 0x12A46C, split by shifts into red 0x12, green 0xA4 and blue 0x6C.
    return RGBToColor(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                      static_cast<uint8_t>(rgb));
}
