// Plug-in libraries: shared objects whose exported functions the formatter
// ("+8") and the main window's user modes call. Every name is loaded once
// while the program runs and never unloaded; a name that failed to load is
// not tried again.
#pragma once

#include <string>

// The one signature of plug-in functions: input text, output buffer, its size.
using TPluginFunction = int (*)(const char *input, char *output, int size);

// The library's handle, or null when it could not be loaded. Names are
// compared without regard to case; the cache is shared by every thread.
void *LoadPluginLibrary(const std::string &name);
