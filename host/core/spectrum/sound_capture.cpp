#include "host/core/spectrum/sound_capture.h"

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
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
    // Set by whichever thread posts the first error or the end of the stream; a frame
    // only reads the flag, so a running capture costs the frames no bus traffic.
    std::atomic<bool> ended{false};
    std::mutex endMutex;
    std::string endReason;
    // Streaming thread only.
    int rate = 0;
    int channels = 0;
    std::int64_t nextNs = 0;  // never goes back, so no two blocks end at the same time

    ~Pipeline() {
        // Stopped first: once no element thread runs, none can be inside the handler.
        if (pipeline != nullptr) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
        }
        if (bus != nullptr) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        if (pipeline != nullptr) {
            gst_object_unref(pipeline);
        }
    }

    // Runs on the thread that posts. Every message is dropped here, so none piles up
    // on the bus while nobody pops it.
    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* msg, gpointer data) {
        auto* p = static_cast<Pipeline*>(data);
        const bool error = GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR;
        if (error || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            const std::lock_guard lock(p->endMutex);
            if (!p->ended.load(std::memory_order_relaxed)) {
                p->endReason = error ? GstErrorText(msg) : "the source ended";
                p->ended.store(true, std::memory_order_release);
            }
        }
        gst_message_unref(msg);
        return GST_BUS_DROP;
    }

    [[nodiscard]] std::string EndReason() {
        const std::lock_guard lock(endMutex);
        return endReason;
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
    gst_bus_set_sync_handler(pipeline_->bus, &Pipeline::OnBusMessage, pipeline_.get(), nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_->pipeline), "zelvaro-capture");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &Pipeline::OnProbe, pipeline_.get(), nullptr);
    gst_object_unref(pad);
    // A live source (a sound server's monitor) delivers in real time by itself; the
    // probe has seen each buffer before the sink would wait on the clock for it, so the
    // wait would only wake the streaming thread once more per buffer. A source that is
    // not live needs the wait to run in real time. Only the step to paused tells which
    // it is (a live pipeline does not preroll).
    GstStateChangeReturn started = gst_element_set_state(pipeline_->pipeline, GST_STATE_PAUSED);
    if (started == GST_STATE_CHANGE_NO_PREROLL) {
        g_object_set(sink, "sync", FALSE, nullptr);
    }
    if (started != GST_STATE_CHANGE_FAILURE) {
        started = gst_element_set_state(pipeline_->pipeline, GST_STATE_PLAYING);
    }
    gst_object_unref(sink);
    if (started == GST_STATE_CHANGE_FAILURE) {
        const std::string why = pipeline_->ended.load(std::memory_order_acquire)
                                    ? pipeline_->EndReason()
                                    : "it cannot start";
        Fail(why);
        return false;
    }
    running_ = true;
    return true;
}

void SoundCapture::ProcessEvents() {
    if (pipeline_ && pipeline_->ended.load(std::memory_order_acquire)) {
        Fail(pipeline_->EndReason());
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
