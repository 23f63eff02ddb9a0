#include "host/core/spectrum/sound_capture.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "host/core/gst/gst_support.h"

namespace zelvaro::host {
namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The GStreamer side; the probe runs on the streaming thread and touches only the
// stream fields, the tap, the analyzer and its block, the rows and the clock.
struct SoundCapture::Pipeline {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;
    SoundCapture* owner = nullptr;
    // Streaming thread only.
    int rate = 0;
    int channels = 0;
    std::int64_t nextNs = 0;  // never goes back, so no two blocks end at the same time

    ~Pipeline() {
        if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        if (bus != nullptr) {
            gst_object_unref(bus);
        }
    }

    static GstPadProbeReturn OnProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* p = static_cast<Pipeline*>(data);
        if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
            p->OnBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
        } else if (GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
                   ev != nullptr && GST_EVENT_TYPE(ev) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(ev, &caps);
            GstAudioInfo ai;
            if (caps != nullptr && gst_audio_info_from_caps(&ai, caps)) {
                p->rate = GST_AUDIO_INFO_RATE(&ai);
                p->channels = GST_AUDIO_INFO_CHANNELS(&ai);
                p->owner->tap_.Clear();
                p->owner->rows_.Clear();
            }
        }
        return GST_PAD_PROBE_OK;
    }

    // Captured samples are stored by the time they span since the capture started; the
    // CaptureClock places the heard sample on that count by the buffers' arrival, so
    // the pipeline's clock is not needed.
    void OnBuffer(GstBuffer* buf) {
        if (rate <= 0 || channels <= 0) {
            return;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buf, &map, GST_MAP_READ)) {
            return;
        }
        const std::size_t frames = map.size / (sizeof(float) * static_cast<std::size_t>(channels));
        owner->tap_.Push(nextNs, rate, channels, reinterpret_cast<const float*>(map.data), frames);
        gst_buffer_unmap(buf, &map);
        const std::int64_t spanNs = static_cast<std::int64_t>(frames) * 1'000'000'000 / rate;
        owner->rows_.AddSteps(nextNs, nextNs + spanNs, [&](std::int64_t endNs, auto row) {
            if (owner->tap_.CopyEndingAt(endNs, owner->block_)) {
                owner->analyzer_.Compute(owner->block_, rate, row);
            }
        });
        nextNs += spanNs;
        owner->clock_.Arrived(nextNs, spanNs, NowNs());
    }
};

SoundCapture::SoundCapture(std::string source, std::function<void(const std::string&)> report)
    : source_(std::move(source)), report_(std::move(report)), block_(SpectrumAnalyzer::kBlock) {
    EnsureGstInit();
}

SoundCapture::~SoundCapture() = default;

void SoundCapture::Fail(const std::string& why) {
    Stop();
    if (std::exchange(failed_, true)) {
        return;  // said once
    }
    const std::string line =
        source_ == kDefaultSource
            ? "no sound server to capture the spectrum from (" + why + "); it stays empty"
            : "the sound capture \"" + source_ + "\" failed (" + why +
                  "); the spectrum stays empty";
    if (report_) {
        report_(line);
    }
}

void SoundCapture::Stop() {
    running_ = false;
    pipeline_.reset();
    tap_.Clear();
    rows_.Clear();
    clock_.Reset();
}

bool SoundCapture::Start() {
    if (running_) {
        return true;
    }
    if (failed_) {
        return false;
    }
    const std::string description =
        source_ + " ! audioconvert ! capsfilter caps=audio/x-raw,format=" + GST_AUDIO_NE(F32) +
        ",layout=interleaved ! fakesink name=zelvaro-capture sync=true";
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    if (err != nullptr) {
        const std::string why = err->message != nullptr ? err->message : "bad description";
        g_error_free(err);
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
        }
        Fail(why);
        return false;
    }
    if (pipeline == nullptr) {
        Fail("bad description");
        return false;
    }
    pipeline_ = std::make_unique<Pipeline>();
    pipeline_->pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    pipeline_->bus = gst_element_get_bus(pipeline_->pipeline);
    pipeline_->owner = this;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_->pipeline), "zelvaro-capture");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &Pipeline::OnProbe, pipeline_.get(), nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline_->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        GstMessage* msg = gst_bus_pop_filtered(pipeline_->bus, GST_MESSAGE_ERROR);
        const std::string why = msg != nullptr ? GstErrorText(msg) : "it cannot start";
        if (msg != nullptr) {
            gst_message_unref(msg);
        }
        Fail(why);
        return false;
    }
    running_ = true;
    return true;
}

void SoundCapture::ProcessEvents() {
    while (pipeline_) {
        GstMessage* msg = gst_bus_pop_filtered(
            pipeline_->bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
        if (msg == nullptr) {
            return;
        }
        const std::string why =
            GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR ? GstErrorText(msg) : "the source ended";
        gst_message_unref(msg);
        Fail(why);
    }
}

void SoundCapture::FillSpectrum(std::span<std::uint8_t> row) {
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    ProcessEvents();
    if (!running_) {
        return;
    }
    if (const auto heard = clock_.HeardEndNs(NowNs(), kStaleMs * 1'000'000)) {
        (void)rows_.Take(*heard, row);
    }
}

}  // namespace zelvaro::host
