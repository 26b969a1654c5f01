#include "settings/file_handler.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Enough for a desktop to look up its default; a query that hangs must not hold the window long.
constexpr int QueryTimeoutMs = 3000;

// The desktop entry xdg-mime names for MimeType; empty when none or no answer in time.
QString DefaultApplication(const QString& Tool, const QString& MimeType) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(Tool, {QStringLiteral("query"), QStringLiteral("default"), MimeType});
    if (!process.waitForFinished(QueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

bool DesktopHasApplicationFor(const QString& Path) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Path);
    if (!DefaultApplication(tool, type.name()).isEmpty())
        return true;
    const QString plainText = QStringLiteral("text/plain");
    return type.name() != plainText && type.inherits(plainText) &&
           !DefaultApplication(tool, plainText).isEmpty();
}
