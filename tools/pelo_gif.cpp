// pelo-gif: the GIF library on the command line.
#include <QCoreApplication>
#include <QStringList>

#include "gif/gif_kind.h"
#include "tools/command_line.h"
#include "tools/console.h"
#include "tools/frames_command.h"
#include "tools/info_command.h"
#include "tools/recode_command.h"
#include "tools/reduce_command.h"
#include "tools/render_command.h"

namespace {

// Printed in full after each usage error and for --help; its columns are laid out by hand, so
// lines for a new command must keep the same indent.
const char* const Usage =
    "Usage: pelo-gif COMMAND [options] FILES\n"
    "       pelo-gif --help | --version\n"
    "\n"
    "Commands ('pelo-gif COMMAND --help' tells more; '-' for a file reads standard input or\n"
    "writes standard output):\n"
    "  info [--pixels] FILE    what the GIF library reads from FILE, as JSON\n"
    "  render [--frame N] [--dither] [--composite [--background RRGGBB]] FILE OUT.png\n"
    "                          frame N (default 0) drawn at its place on the logical screen,\n"
    "                          alone (transparent where nothing is drawn) or as the\n"
    "                          animation shows it\n"
    "  frames [--background RRGGBB] [--speed P] FILE OUTDIR\n"
    "                          plays FILE once onto the background colour (default\n"
    "                          ffffff) without waiting, writes OUTDIR/frame-NNNN.png\n"
    "                          after each frame and prints each frame's wait as JSON\n"
    "  recode [--rle] [--optimize] IN OUT\n"
    "                          rewrites IN to OUT with the LZW encoder, or the\n"
    "                          run-length encoder with --rle; --optimize makes the\n"
    "                          image smaller first\n"
    "  reduce [--method NAME] [--dither NAME] [--bits N] [--rle] IN OUT.gif\n"
    "                          a picture Qt reads (PNG, JPEG, BMP...) as a one-frame GIF\n"
    "                          of at most 256 colours\n"
    "\n"
    "Options:\n"
    "  -h, --help              this help\n"
    "  -v, --version           the version\n";

// Prefixes the program name, appends the whole usage text and returns UsageStatus, so main can
// return the result as its exit status.
int UsageError(const QString& Message) {
    WriteStandardError("pelo-gif: " + Message + "\n" + Usage);
    return UsageStatus;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("pelo-gif");
    QCoreApplication::setApplicationVersion(PELO_VERSION);
    // The GIF library's kind, so that pictures and the clipboard know GIF here as in the viewer.
    RegisterGIFKind();
    // mid(1) drops the program path; what remains is the command followed by its own arguments.
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty())
        return UsageError("no command given");
    // takeFirst removes the command, so each run function sees only what follows it: 'pelo-gif
    // info --pixels a.gif' gives RunInfoCommand the list {"--pixels", "a.gif"}.
    const QString command = arguments.takeFirst();
    using TRun = int (*)(const QStringList&);
    // Command names are matched exactly and before the help and version options, which are
    // recognised only as the first argument.
    const std::pair<const char*, TRun> commands[] = {
        {"frames", RunFramesCommand}, {"info", RunInfoCommand},     {"recode", RunRecodeCommand},
        {"reduce", RunReduceCommand}, {"render", RunRenderCommand},
    };
    for (const auto& [name, run] : commands)
        if (command == QLatin1String(name))
            return run(arguments);
    // When help or version cannot be written to standard output, the exit status is 1 rather than
    // 0.
    if (command == "-h" || command == "--help")
        return WriteStandardOutput(Usage) ? 0 : 1;
    if (command == "-v" || command == "--version")
        return WriteStandardOutput((VersionText() + "\n").toUtf8()) ? 0 : 1;
    // An unknown first argument that starts with '-' is reported as an option, anything else as a
    // command.
    if (command.startsWith('-'))
        return UsageError("unknown option '" + command + "'");
    return UsageError("unknown command '" + command + "'");
}
