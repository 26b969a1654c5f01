// pelo-gif: the GIF library on the command line.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include "tools/info_command.h"

namespace {

void PrintUsage() {
    QTextStream(stderr)
        << "usage: pelo-gif COMMAND [OPTIONS] ARGS\n"
           "commands:\n"
           "  info [--pixels] FILE    what the GIF library reads from FILE, as JSON\n";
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
    if (command == "info")
        return RunInfoCommand(arguments);
    PrintUsage();
    return 2;
}
