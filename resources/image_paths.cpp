/*
 * Builds the Qt resource paths of the program's images; the three image lists share one scheme of
 * list, state and index.
 */
#include "resources/image_paths.h"

namespace pelo::resources {

namespace {

// Example: list "zoom", index 2, not hot gives ":/zoom/normal/2.svg"; the two-argument arg fills
// %1 and %2, then the index fills %3.
QString ListImagePath(const char* list, int index, bool hot) {
    return QStringLiteral(":/%1/%2/%3.svg")
        .arg(QLatin1String(list), hot ? QStringLiteral("hot") : QStringLiteral("normal"))
        .arg(index);
}

} // namespace

QString ToolBarImagePath(int index, bool hot) {
    return ListImagePath("toolbar", index, hot);
}

QString SpeedImagePath(int index, bool hot) {
    return ListImagePath("speed", index, hot);
}

QString ZoomImagePath(int index, bool hot) {
    return ListImagePath("zoom", index, hot);
}

QString PickColorCursorPath() {
    return QStringLiteral(":/cursors/pickcolor.png");
}

QString ApplicationIconPath() {
    return QStringLiteral(":/icons/pelo.svg");
}

QString CreditAnimationPath() {
    return QStringLiteral(":/credit/credit.gif");
}

} // namespace pelo::resources
