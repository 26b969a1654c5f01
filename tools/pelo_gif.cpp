// pelo-gif: the GIF library on the command line.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include "tools/frames_command.h"
#include "tools/info_command.h"
#include "tools/recode_command.h"
#include "tools/reduce_command.h"
#include "tools/render_command.h"

namespace {

void PrintUsage() {
    QTextStream(stderr)
        << "usage: pelo-gif COMMAND [OPTIONS] ARGS\n"
           "commands:\n"
           "  frames [--background RRGGBB] [--speed P] FILE OUTDIR\n"
           "                          plays FILE once onto the background colour (default\n"
           "                          ffffff) without waiting, writes OUTDIR/frame-NNNN.png\n"
           "                          after each frame and prints each frame's wait as JSON\n"
           "  info [--pixels] FILE    what the GIF library reads from FILE, as JSON\n"
           "  recode [--rle] [--optimize] IN OUT\n"
           "                          rewrites IN to OUT with the LZW encoder, or the\n"
           "                          run-length encoder with --rle; --optimize makes the\n"
           "                          image smaller first\n"
           "  reduce [--method NAME] [--dither NAME] [--bits N] [--rle] IN OUT.gif\n"
           "                          a picture Qt reads (PNG, JPEG, BMP...) as a one-frame GIF\n"
           "                          of at most 256 colours\n"
           "  render [--frame N] [--dither] FILE OUT.png\n"
           "                          frame N (default 0) drawn at its place on the logical\n"
           "                          screen, transparent where nothing is drawn\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        PrintUsage();
        return 2;
    }
    const QString command = arguments.takeFirst();
    if (command == "frames")
        return RunFramesCommand(arguments);
    if (command == "info")
        return RunInfoCommand(arguments);
    if (command == "recode")
        return RunRecodeCommand(arguments);
    if (command == "reduce")
        return RunReduceCommand(arguments);
    if (command == "render")
        return RunRenderCommand(arguments);
    PrintUsage();
    return 2;
}
