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
    QProcess Process;
    Process.setStandardInputFile(QProcess::nullDevice());
    Process.setStandardErrorFile(QProcess::nullDevice());
    Process.start(Tool, {QStringLiteral("query"), QStringLiteral("default"), MimeType});
    if (!Process.waitForFinished(QueryTimeoutMs)) {
        Process.kill();
        Process.waitForFinished(1000);
        return {};
    }
    if (Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0)
        return {};
    return QString::fromUtf8(Process.readAllStandardOutput()).trimmed();
}

} // namespace

bool DesktopHasApplicationFor(const QString& Path) {
    const QString Tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (Tool.isEmpty())
        return true;
    const QMimeType Type = QMimeDatabase().mimeTypeForFile(Path);
    if (!DefaultApplication(Tool, Type.name()).isEmpty())
        return true;
    const QString PlainText = QStringLiteral("text/plain");
    return Type.name() != PlainText && Type.inherits(PlainText) &&
           !DefaultApplication(Tool, PlainText).isEmpty();
}
