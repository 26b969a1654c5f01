// A picture file loaded on a worker thread ahead of the load that will want it: a viewer started
// with a file names it first thing, and the picture is decoded while the window is being built.
// TPicture::PrefetchFile starts one; TPicture::LoadFromFile takes it for the same file.
#pragma once

#include <memory>
#include <string>

#include "platform/graphic.h"

// Creates Graphic's load of FileName on a worker thread, replacing any prefetch not yet taken.
// Graphic is created by the caller, on its own thread (a kind may copy unit-wide settings when
// it is created). Nothing starts when the file is not a regular file, was changed so recently
// that another change could keep its times, or no thread can be had.
void StartPicturePrefetch(const std::string& FileName, std::unique_ptr<TGraphic> Graphic);

// The prefetched picture of FileName, waited for, when it is the very file prefetched and
// unchanged since (same device, inode, size, modification and status-change times): the loaded
// picture, or the load's exception raised again. Null when there is no such prefetch; any
// prefetch of another file is dropped once its load ends.
std::unique_ptr<TGraphic> TakePrefetchedPicture(const std::string& FileName);

// Waits for any prefetch not yet taken to end, and drops it.
void DropPicturePrefetch();
