#pragma once
// The spectrum the host handed to the last finished Render: the module record's first
// spectrum row (576 bins, 0 to 255). The spectrum visualization reads it every frame.

struct winampVisModule;

namespace zelvaro {

// Render stores its module record here once its frame is done; Quit clears it.
void SetSpectrumSource(const winampVisModule* module);
// The first spectrum row, or null while no Render has finished.
[[nodiscard]] const unsigned char* SpectrumRow();

}  // namespace zelvaro
