/*
 * Opens a visualization plug-in library and checks it step by step before wrapping it. The header
 * export must exist and return a header of the expected version with a module getter, and module 0
 * must carry Init, Render and Quit. Each failed step returns a one-line message with the path
 * instead of a VisPlugin. The handle lives in a unique_ptr with Closer, so every early return
 * unloads the library, and only a fully checked one is moved into the result.
 */
#include "host/core/vis/vis_plugin.h"

#include <dlfcn.h>

#include <cstdio>

namespace zelvaro::host {

void VisPlugin::Closer::operator()(void* handle) const {
    if (handle != nullptr) {
        dlclose(handle);
    }
}

std::variant<VisPlugin, std::string> VisPlugin::Load(const std::string& path) {
    // Clears any stale error so the dlerror after a failed dlopen reports this load's reason.
    dlerror();
    // RTLD_NODELETE: a Qt plug-in leaves things behind in the shared Qt libraries
    // (type registrations, exit handlers) that must not point into unmapped code.
    std::unique_ptr<void, Closer> lib(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!lib) {
        const char* why = dlerror();
        return "cannot load plug-in " + path + ": " + (why != nullptr ? why : "unknown error");
    }
    dlerror();
    void* entry = dlsym(lib.get(), ZELVARO_VIS_ENTRY_NAME);
    if (entry == nullptr) {
        return "not a visualization plug-in (no " ZELVARO_VIS_ENTRY_NAME " export): " + path;
    }
    auto getHeader = reinterpret_cast<winampVisGetHeaderType>(entry);
    winampVisHeader* header = getHeader();
    if (header == nullptr) {
        return "plug-in gave no header: " + path;
    }
    if (header->version != ZELVARO_VIS_HEADER_VERSION) {
        char text[96];
        std::snprintf(text, sizeof text, "plug-in header version 0x%X, expected 0x%X: ",
                      static_cast<unsigned>(header->version), ZELVARO_VIS_HEADER_VERSION);
        return text + path;
    }
    if (header->getModule == nullptr) {
        return "plug-in header has no module getter: " + path;
    }
    // Only module 0 is used; its pointer is stored in the VisPlugin together with the header.
    winampVisModule* module = header->getModule(0);
    if (module == nullptr) {
        return "plug-in has no module 0: " + path;
    }
    if (module->Init == nullptr || module->Render == nullptr || module->Quit == nullptr) {
        return "plug-in module lacks Init, Render or Quit: " + path;
    }
    return VisPlugin(std::move(lib), header, module);
}

std::string PluginPath(const std::string& pluginsDir, const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    return pluginsDir + "/vis_" + name + ".so";
}

}  // namespace zelvaro::host
