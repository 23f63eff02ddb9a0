/* The visualization plug-in interface between the player `zelvaro` and a display
 * plug-in `Plugins/vis_*.so` (header version 0x101). Plain C so that either side may
 * be written in C or C++; both sides include this one file.
 *
 * A plug-in exports one function with C linkage:
 *
 *     winampVisHeader* winampVisGetHeader(void);
 *
 * which returns its header record. The host takes module 0 from the header, fills the
 * host fields and drives the module through Init, Render and Quit.
 *
 * Threading contract (what each side relies on):
 *  - Every entry point (getModule, Config, Init, Render, Quit) is called on one thread,
 *    the host's GUI thread: the thread that owns the host's QApplication. The plug-in
 *    may create Qt windows and timers in Init and use them from Render; it starts no
 *    thread of its own that calls back into the host.
 *  - Between two Render calls the host returns to its Qt event loop, which dispatches
 *    that thread's events: the plug-in's timers, input, and the message-layer
 *    requests addressed to its windows.
 *  - Before each Render the host has filled spectrumData[0] (and spectrumData[1] when
 *    spectrumNch is 2) with the spectrum of the samples being heard at that moment;
 *    sRate and nCh hold the current stream's format. Render reads the data during the
 *    call only; the host rewrites the arrays before the next call.
 *  - Render is called every delayMs milliseconds (at least 1) while the module runs.
 *    Render and Init return 0. A non-zero result of Init refuses the start (the host
 *    reports it and ends); a non-zero result of Render asks the host to end the module
 *    exactly like the quit message below.
 *  - The quit message: the plug-in ends itself by posting a quit message to the GUI
 *    thread's queue, which on this platform is
 *        QCoreApplication::exit(0);     (directly, or queued to the GUI thread)
 *    This ends the host's event loop. The host then calls Quit once, on the GUI thread,
 *    and exits with status 0. No Render follows the quit message. The host itself ends
 *    a module the same way (Quit after its loop ends) when it is asked to stop, for
 *    example by SIGINT or SIGTERM.
 *  - The host does not end its loop when the plug-in's last window closes
 *    (QGuiApplication::quitOnLastWindowClosed is false): only the quit message ends it.
 *  - Quit releases everything Init made. After Quit the host may call Init again.
 *
 * Host fields (filled by the host before Init):
 *  - hwndParent: the message-layer handle of the host's player window (class
 *    "Winamp v1.x"), widened to a pointer; 0 when the host has none.
 *  - hDllInstance: the handle dlopen gave for the plug-in.
 *  - sRate, nCh: sample rate and channel count of the stream being played (updated
 *    before each Render; 44100 and 2 while nothing plays).
 *  - spectrumData: 576 values per row, 0..255, bin i covering frequency
 *    (i + 1) * sRate / 1152. Zero for silence and while the player is not playing.
 *  - waveformData: not provided by this host; the rows stay zero.
 */
#ifndef ZELVARO_SHARED_VIS_VIS_API_H
#define ZELVARO_SHARED_VIS_VIS_API_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZELVARO_VIS_HEADER_VERSION 0x101
#define ZELVARO_VIS_BINS 576
#define ZELVARO_VIS_ENTRY_NAME "winampVisGetHeader"

typedef struct winampVisModule {
    char* description;  /* set by the plug-in */
    void* hwndParent;   /* host: player window handle */
    void* hDllInstance; /* host: the plug-in's dlopen handle */
    int sRate;          /* host: sample rate of the stream */
    int nCh;            /* host: channel count of the stream */
    int latencyMs;      /* plug-in: how far ahead it would like its data */
    int delayMs;        /* plug-in: milliseconds between two Render calls */
    int spectrumNch;    /* plug-in: spectrum rows wanted, 0..2 */
    int waveformNch;    /* plug-in: waveform rows wanted, 0..2 */
    unsigned char spectrumData[2][ZELVARO_VIS_BINS]; /* host */
    unsigned char waveformData[2][ZELVARO_VIS_BINS]; /* host */
    void (*Config)(struct winampVisModule* this_mod);
    int (*Init)(struct winampVisModule* this_mod);
    int (*Render)(struct winampVisModule* this_mod);
    void (*Quit)(struct winampVisModule* this_mod);
    void* userData; /* the plug-in's own word; the host never touches it */
} winampVisModule;

typedef struct winampVisHeader {
    int version; /* ZELVARO_VIS_HEADER_VERSION */
    char* description;
    winampVisModule* (*getModule)(int index); /* null for an index with no module */
} winampVisHeader;

typedef winampVisHeader* (*winampVisGetHeaderType)(void);

#ifdef __cplusplus
}
#endif

#endif /* ZELVARO_SHARED_VIS_VIS_API_H */
