/*
 * Keeps the module record in a file-local pointer; SpectrumRow gives its first spectrum row, or
 * null when unset.
 */
#include "plugin/display/spectrum_source.h"

#include "shared/vis/vis_api.h"

namespace zelvaro {
namespace {
const winampVisModule* source = nullptr;
}  // namespace

void SetSpectrumSource(const winampVisModule* module) {
    source = module;
}

const unsigned char* SpectrumRow() {
    return source ? source->spectrumData[0] : nullptr;
}

}  // namespace zelvaro
