#include "host/core/registry/player_path.h"

namespace zelvaro::host {

bool RecordPlayerPath(const std::string& executable) {
    // Wired to the registry layer once it is part of the tree.
    (void)executable;
    return true;
}

}  // namespace zelvaro::host
