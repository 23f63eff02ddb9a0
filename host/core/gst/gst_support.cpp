/*
 * Sets GStreamer up once per process through a std::once_flag. Turns a bus error message into
 * owned text, freeing the parsed GError and debug string before it returns.
 */
#include "host/core/gst/gst_support.h"

#include <gst/gst.h>

#include <mutex>

namespace zelvaro::host {

void EnsureGstInit() {
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

std::string GstErrorText(GstMessage* message) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &err, &debug);
    std::string text = err != nullptr && err->message != nullptr ? err->message : "unknown error";
    if (err != nullptr) {
        g_error_free(err);
    }
    g_free(debug);
    return text;
}

}  // namespace zelvaro::host
