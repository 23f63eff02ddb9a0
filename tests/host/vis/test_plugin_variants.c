/* Plug-ins that break the contract one way each (and one that keeps it), for the
 * loader's refusals. Built once per VARIANT_* define. */
#include "shared/vis/vis_api.h"

#include <stddef.h>

#define EXPORT __attribute__((visibility("default")))

static void Config(struct winampVisModule* m) { (void)m; }
static int Init(struct winampVisModule* m) { (void)m; return 0; }
static void Quit(struct winampVisModule* m) { (void)m; }

#ifdef VARIANT_NO_RENDER
/* In this variant the module's Render slot is NULL, which the loader refuses as a module lacking
   an entry point. */
#define RENDER NULL
#else
static int Render(struct winampVisModule* m) { (void)m; return 0; }
#define RENDER Render
#endif

/* After the description: no window or instance, rate and channels 0, latency 10 ms, delay 25 ms,
   one spectrum channel and no waveform; marked unused because the no-module variant never refers
   to it. */
static winampVisModule module __attribute__((unused)) = {"Plain module", NULL, NULL, 0, 0, 10, 25, 1, 0, {{0}}, {{0}},
                                 Config, Init, RENDER, Quit, NULL};

static winampVisModule* GetModule(int index) {
#ifdef VARIANT_NO_MODULE
    (void)index;
    return NULL;
#else
    return index == 0 ? &module : NULL;
#endif
}

#ifdef VARIANT_WRONG_VERSION
/* Version 0x100 is not the current header version, so the loader refuses this header. */
static winampVisHeader header __attribute__((unused)) = {0x100, "Old", GetModule};
#else
static winampVisHeader header __attribute__((unused)) = {ZELVARO_VIS_HEADER_VERSION, "Plain", GetModule};
#endif

#ifdef VARIANT_NO_EXPORT
/* The header is exported under another name, so the loader finds no winampVisGetHeader symbol. */
EXPORT winampVisHeader* someOtherName(void) { return &header; }
#else
EXPORT winampVisHeader* winampVisGetHeader(void) {
#ifdef VARIANT_NULL_HEADER
    /* The entry point exists but yields NULL, refused as a missing header. */
    return NULL;
#else
    return &header;
#endif
}
#endif
