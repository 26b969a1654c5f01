// What the metafile helper does to itself before it reads an untrusted metafile. The viewer has
// already limited it from outside (process group, no new privileges, no file writes, time,
// memory); these steps need the helper's own cooperation and come after its start-up, so they
// can be tighter than anything set before Qt and the fonts were ready.
#pragma once

// Closes every descriptor but standard input, output and error: whatever the viewer or its own
// parent left open, on top of the viewer marking them close-on-exec.
void CloseInheritedDescriptors();

// Drops the helper's last abilities to reach outside: few open files, and a system-call filter
// that refuses new processes and programs, sockets, opening files for writing, changing the file
// system, signalling or tracing other processes and raising its limits. False when the filter
// cannot be installed; the helper then refuses to go on.
bool ConfineHelper();
