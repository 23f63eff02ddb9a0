/* The record header as a C translation unit (C99, pedantic, warnings as errors). */
#include "shared/vis/vis_api.h"

#include <stddef.h>

/* An array of size -1 does not compile, so this typedef stops the build when the header version is
   not 0x101; C99 has no static assertion. */
typedef char assert_header_version[ZELVARO_VIS_HEADER_VERSION == 0x101 ? 1 : -1];
/* The spectrum array must be exactly two rows of 576 bytes, 1152 in all. */
typedef char assert_bins[sizeof(((winampVisModule*)0)->spectrumData) == 2 * 576 ? 1 : -1];

/* The C compiler's view of the layout, compared with C++'s by the test. */
size_t zelvaro_vis_c_layout(size_t* out, size_t n);
/* Copies at most n of the 21 values into out and always returns 21, so a caller can see whether
   its buffer held them all. */
size_t zelvaro_vis_c_layout(size_t* out, size_t n) {
    const size_t values[] = {
        offsetof(winampVisModule, description),  offsetof(winampVisModule, hwndParent),
        offsetof(winampVisModule, hDllInstance), offsetof(winampVisModule, sRate),
        offsetof(winampVisModule, nCh),          offsetof(winampVisModule, latencyMs),
        offsetof(winampVisModule, delayMs),      offsetof(winampVisModule, spectrumNch),
        offsetof(winampVisModule, waveformNch),  offsetof(winampVisModule, spectrumData),
        offsetof(winampVisModule, waveformData), offsetof(winampVisModule, Config),
        offsetof(winampVisModule, Init),         offsetof(winampVisModule, Render),
        offsetof(winampVisModule, Quit),         offsetof(winampVisModule, userData),
        sizeof(winampVisModule),                 offsetof(winampVisHeader, version),
        offsetof(winampVisHeader, description),  offsetof(winampVisHeader, getModule),
        sizeof(winampVisHeader)};
    size_t i;
    for (i = 0; i < n && i < sizeof values / sizeof values[0]; ++i) {
        out[i] = values[i];
    }
    return sizeof values / sizeof values[0];
}
