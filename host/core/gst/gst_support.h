#pragma once
// What every part of the player that runs a GStreamer pipeline needs: the library set up
// once per process, and an error message as text.

#include <string>

struct _GstMessage;

namespace zelvaro::host {

// Sets GStreamer up, once however often it is called.
void EnsureGstInit();

// The text of an error message from a pipeline's bus ("unknown error" when it has none).
[[nodiscard]] std::string GstErrorText(_GstMessage* message);

}  // namespace zelvaro::host
