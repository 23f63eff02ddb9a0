#pragma once
// Small audio files made by the tests themselves: 16-bit PCM WAV from a sample
// function, re-encoded through GStreamer or LAME when a test needs another format.

#include <gst/gst.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>

namespace zelvaro::testing {

// A fresh directory under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "zelvaro-test-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) {
            path_ = tmpl;
        }
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& Path() const { return path_; }
    [[nodiscard]] std::string File(const std::string& name) const {
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

// sample(t seconds, channel) -> -1..1
using SampleFunction = std::function<double(double, int)>;

inline void WriteWav(const std::string& path, double seconds, const SampleFunction& sample,
                     int rate = 44100, int channels = 2) {
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    const std::uint32_t dataBytes = frames * channels * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = std::clamp(sample(static_cast<double>(f) / rate, c), -1.0, 1.0);
            u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))));
        }
    }
}

inline SampleFunction Sine(double hz, double amplitude = 0.5) {
    return [=](double t, int) { return amplitude * std::sin(2 * std::numbers::pi * hz * t); };
}

// Second k of the file holds a tone of (k + 1) * stepHz: where the samples heard come
// from can be read off the spectrum.
inline SampleFunction Staircase(double stepHz, double amplitude = 0.5) {
    return [=](double t, int) {
        const double hz = (std::floor(t) + 1) * stepHz;
        return amplitude * std::sin(2 * std::numbers::pi * hz * t);
    };
}

inline void TagFile(const std::string& path, const std::string& artist, const std::string& title) {
    TagLib::FileRef ref(path.c_str());
    if (!ref.isNull() && ref.tag() != nullptr) {
        ref.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
        ref.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
        ref.save();
    }
}

// Runs a gst-launch style description to its end; false on an error.
inline bool RunGstPipeline(const std::string& description) {
    gst_init(nullptr, nullptr);
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    if (pipeline == nullptr || err != nullptr) {
        if (err != nullptr) {
            g_error_free(err);
        }
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
        }
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, 30 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = msg != nullptr && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg != nullptr) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// Encodes a WAV file with the given GStreamer encoder chain ("flacenc", "vorbisenc !
// oggmux", ...).
inline bool EncodeWav(const std::string& wav, const std::string& encoder, const std::string& out) {
    return RunGstPipeline("filesrc location=\"" + wav + "\" ! wavparse ! audioconvert ! " +
                          "audioresample ! " + encoder + " ! filesink location=\"" + out + "\"");
}

inline bool EncodeMp3(const std::string& wav, const std::string& out) {
    const std::string cmd = "lame --quiet -b 64 \"" + wav + "\" \"" + out + "\"";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace zelvaro::testing
