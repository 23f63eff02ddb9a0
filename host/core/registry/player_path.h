#pragma once
// Recording the player's own path where the plug-in and the agent look for it.

#include <string>

namespace zelvaro::host {

// Writes `executable` as the default value of the App Paths key of the registry layer,
// the first of the places a display plug-in reads to find the player directory.
// Returns false (after one line on standard error) when it cannot be written.
bool RecordPlayerPath(const std::string& executable);

}  // namespace zelvaro::host
