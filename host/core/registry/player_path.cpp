/*
 * Writes the executable path as the App Paths key's default value, returning whether the write
 * succeeded and printing the status message on standard error when it did not.
 */
#include "host/core/registry/player_path.h"

#include <cstdio>

#include "shared/player/player_access.h"
#include "shared/registry/registry_file.h"

namespace zelvaro::host {

bool RecordPlayerPath(const std::string& executable) {
    const auto status =
        registry::WriteRegistryValue(kPlayerAppPathsKey, registry::kDefaultValueName, executable);
    if (!status.ok()) {
        std::fprintf(stderr, "zelvaro: cannot record the player's path in the registry: %s\n",
                     status.message.c_str());
    }
    return status.ok();
}

}  // namespace zelvaro::host
