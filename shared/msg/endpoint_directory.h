#pragma once
// Internal to the message layer: endpoint files in <runtime>/windows/. Each is a
// listening AF_UNIX socket named "<8 lowercase hex digits of the handle>.<class>".
// A window is bound under a temporary dot-name first and renamed into place once it
// listens, so a file with an endpoint name that refuses connections is always stale.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/msg/message_constants.h"
#include "shared/msg/runtime_directory.h"
#include "shared/platform/unique_fd.h"

namespace zelvaro::msg::detail {

struct EndpointFile {
    WindowHandle handle = kNoWindow;
    std::string className;
    std::string fileName;
};

[[nodiscard]] std::string EndpointFileName(WindowHandle handle, std::string_view className);
[[nodiscard]] std::optional<EndpointFile> ParseEndpointFileName(std::string_view fileName);

// Every endpoint file in the folder, in handle order. Leftover temporary files of dead
// processes are removed on the way.
// With `complete`, says whether the whole folder could be read (false when it could
// not be opened or reading it failed part way).
[[nodiscard]] std::vector<EndpointFile> ListEndpointFiles(const std::string& windowsDir,
                                                          bool* complete = nullptr);

// The same for finders that ask many times a second (every poll of the player looks
// for its window): the listing read before is given again while the folder's stamp,
// read before this call, shows the same entries. Only a complete listing is kept, and
// only when MayKeepListing holds for the stamp and the folder's file system.
[[nodiscard]] std::vector<EndpointFile> ListEndpointFilesCached(const std::string& windowsDir,
                                                                const FolderStamp& stamp);

// True when any change to the folder after the stamp was read must give it another
// change time: on a local file system, whose stamps come from this kernel's clock in
// steps of at most a second, once a second has passed since the last change (a second
// change within one step would get the same time). fileSystemType: statfs's f_type.
[[nodiscard]] bool MayKeepListing(const FolderStamp& stamp, std::int64_t fileSystemType);

enum class ConnectOutcome {
    Connected,  // the connection is open
    Busy,       // the listener exists but its queue is full; try again
    Gone,       // no listener (missing file, or a stale one)
};

// Opens a nonblocking connection to an endpoint. A stale file of a dead process is
// removed.
ConnectOutcome ConnectEndpoint(const std::string& windowsDir, const EndpointFile& file,
                               UniqueFd& connection);

// Creates a nonblocking listening socket and puts it in place under `fileName`.
[[nodiscard]] bool BindEndpoint(const std::string& windowsDir, const std::string& fileName,
                                UniqueFd& listener, std::string& error);

// Removes the endpoint files that carry this handle (used when the handle's process is
// known to be gone, or is this process and the window is not one of ours).
void RemoveEndpointFiles(const std::string& windowsDir, WindowHandle handle);

// True when no process with this pid exists any more.
[[nodiscard]] bool ProcessIsGone(pid_t pid);

}  // namespace zelvaro::msg::detail
