#pragma once
// The running player: the Qt event loop on the GUI thread, the player, the bus
// notifier, the visualization module driven by a frame timer, and the optional
// screenshot. The loop ends on the plug-in's quit message (QCoreApplication::exit),
// on a non-zero Render, on SIGINT/SIGTERM, or after the screenshot; the module then
// gets Quit and the program ends.

#include "host/core/cli/command_line.h"

namespace zelvaro::host {

// Runs the player for a parsed command line; returns the exit status.
// argv0: the name the program was started by.
int RunHost(const CommandLine& cl, char* argv0);

}  // namespace zelvaro::host
