#include "widgets/path_elider.h"

namespace {

const QString Ellipsis = QStringLiteral("...");

int TextWidth(const QFontMetrics& Metrics, const QString& Text) {
    return Metrics.horizontalAdvance(Text);
}

} // namespace

QString ElidePath(const QString& Path, const QFontMetrics& Metrics, int Width) {
    if (TextWidth(Metrics, Path) <= Width)
        return Path;

    const qsizetype lastSeparator = Path.lastIndexOf(QLatin1Char('/'));
    const QString name = lastSeparator < 0 ? Path : Path.mid(lastSeparator); // with its "/"
    const QString folder = lastSeparator < 0 ? QString() : Path.left(lastSeparator);

    if (!folder.isEmpty()) {
        // The root stays: "/" for an absolute path, the first folder for a relative one.
        const qsizetype firstSeparator = Path.indexOf(QLatin1Char('/'), 1);
        const QString root = firstSeparator < 0 || firstSeparator >= lastSeparator
                                 ? QString()
                                 : Path.left(firstSeparator + 1);
        QString rest = folder.mid(root.size());
        // Drop the leading folders of the rest until the shortened path fits.
        while (!rest.isEmpty()) {
            const qsizetype cut = rest.indexOf(QLatin1Char('/'), 1);
            rest = cut < 0 ? QString() : rest.mid(cut);
            QString candidate = root + Ellipsis + rest + name;
            if (TextWidth(Metrics, candidate) <= Width)
                return candidate;
        }
        QString candidate = Ellipsis + name;
        if (TextWidth(Metrics, candidate) <= Width)
            return candidate;
    }
    // Not even the name fits: keep its beginning.
    return Metrics.elidedText(lastSeparator < 0 ? Path : Ellipsis + name, Qt::ElideRight, Width);
}
