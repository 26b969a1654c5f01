#pragma once

#include <QStringList>

// pelo-gif info [--pixels] FILE: what the GIF library reads from FILE, as one JSON object.
int RunInfoCommand(const QStringList& Arguments);
