#pragma once
// Loading a visualization plug-in: dlopen, the header export, the version check and
// module 0. A library that does not meet the contract of shared/vis/vis_api.h is
// refused with a message naming what is wrong.

#include <memory>
#include <string>
#include <variant>

#include "shared/vis/vis_api.h"

namespace zelvaro::host {

class VisPlugin {
public:
    // The library at `path`, or the reason it cannot be used (one line).
    [[nodiscard]] static std::variant<VisPlugin, std::string> Load(const std::string& path);

    VisPlugin(VisPlugin&&) noexcept = default;
    VisPlugin& operator=(VisPlugin&&) noexcept = default;
    ~VisPlugin() = default;

    [[nodiscard]] winampVisHeader& Header() const { return *header_; }
    [[nodiscard]] winampVisModule& Module() const { return *module_; }
    [[nodiscard]] void* Handle() const { return library_.get(); }

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    VisPlugin(std::unique_ptr<void, Closer> library, winampVisHeader* header,
              winampVisModule* module)
        : library_(std::move(library)), header_(header), module_(module) {}

    std::unique_ptr<void, Closer> library_;
    winampVisHeader* header_;
    winampVisModule* module_;
};

// The library a --plugin argument names: a NAME means <pluginsDir>/vis_NAME.so; an
// argument holding a '/' is taken as a path.
[[nodiscard]] std::string PluginPath(const std::string& pluginsDir, const std::string& name);

}  // namespace zelvaro::host
