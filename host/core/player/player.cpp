/*
 * Plays a list of files through one GStreamer pipeline, with the output and volume fixed and a
 * fresh uridecodebin made for each song. A pad probe on the capsfilter's source pad runs on the
 * streaming thread and feeds native-endian float samples, keyed by song time, into the sample tap
 * that FillSpectrum reads. The GUI thread changes state through Play, Pause, Seek and the other
 * commands, and ProcessEvents pops bus messages to act on them. End of song moves on, an error
 * drops the entry, and a pipeline ASYNC_DONE ends a start or seek. While a start or seek is under
 * way, positions come from pendingPositionNs_, and segment sequence numbers tell which seek an
 * ASYNC_DONE belongs to.
 */
#include "host/core/player/player.h"

#include <gst/audio/audio.h>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "host/core/gst/gst_support.h"

namespace zelvaro::host {
namespace {

// Nanoseconds per millisecond, used for every conversion between GStreamer clock times and the
// player's millisecond positions and lengths.
constexpr std::int64_t kNsPerMs = 1'000'000;

// Deleter for GstPtr: drops one object reference and skips null, so an empty pointer can be reset
// or destroyed.
struct GstUnref {
    void operator()(gpointer p) const {
        if (p != nullptr) {
            gst_object_unref(p);
        }
    }
};
template <typename T>
using GstPtr = std::unique_ptr<T, GstUnref>;

// Deleter for GLib-allocated strings such as the URI from gst_filename_to_uri.
struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};

// Searches a bin and its nested bins for any element made by the fakesink factory; a non-bin
// element gives false. MakeOutput uses it to treat an output that holds a fake sink as having no
// sound.
bool HasFakeSinkChild(GstElement* element) {
    if (!GST_IS_BIN(element)) {
        return false;
    }
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
    GValue item = G_VALUE_INIT;
    // The walk stops at the first result other than OK (done, resync or error), and found keeps
    // whatever was seen up to then.
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(child);
        if (factory != nullptr &&
            g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") == 0) {
            found = true;
        }
        // Clears the held child so gst_iterator_next can fill item again; g_value_unset after the
        // loop releases it for good.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// The fallback output, with a fixed name; null when the element cannot be made.
GstElement* MakeSilentSink() {
    GstElement* sink = gst_element_factory_make("fakesink", "zelvaro-silent-sink");
    if (sink != nullptr) {
        // Paced by the pipeline clock, so positions move as if the song were heard.
        g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink;
}

}  // namespace

// The GStreamer side. The probe runs on the streaming thread and touches only the
// probe fields and the tap (which locks).
struct Player::Pipeline {
    GstPtr<GstElement> pipeline;
    GstPtr<GstBus> bus;
    // Holds its own reference to convertIn's sink pad; OnPadAdded links the first audio pad here
    // and OnNoMorePads checks whether that happened.
    GstPtr<GstPad> decodedIn;       // where the decoder's audio pad is linked
    // Borrowed pointers, valid while the pipeline bin holds the elements.
    GstElement* decoder = nullptr;  // these are owned by the pipeline
    GstElement* volume = nullptr;
    GstElement* sink = nullptr;
    // Points at Player::tap_; set in the constructor before the probe is added, so the probe never
    // sees null.
    SampleTap* tap = nullptr;
    // Streaming thread only.
    int rate = 0;
    int channels = 0;
    // Copy of the latest segment, used to map buffer timestamps to time within the song.
    GstSegment segment{};
    // Expected start of the next buffer, used when a buffer carries no valid timestamp.
    std::int64_t nextNs = 0;
    // Of the newest segment that went by; read on the GUI thread.
    std::atomic<guint32> segmentSeqnum{GST_SEQNUM_INVALID};

    // Setting NULL stops the streaming threads before the members are released, so the probe and
    // decoder callbacks, which hold this struct, stop running first.
    ~Pipeline() {
        if (pipeline) {
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        }
    }

    // A fresh decoder for a song (in READY): a decoder that has failed keeps threads
    // and errors of its own, so none is reused.
    bool NewDecoder(const char* uri) {
        // The old decoder is set to NULL before removal so its threads stop before the bin drops
        // it.
        if (decoder != nullptr) {
            gst_element_set_state(decoder, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipeline.get()), decoder);
            decoder = nullptr;
        }
        GstElement* d = gst_element_factory_make("uridecodebin", nullptr);
        if (d == nullptr) {
            return false;
        }
        g_object_set(d, "uri", uri, nullptr);
        // Both signals fire on the decoder's streaming threads with this Pipeline as their data.
        g_signal_connect(d, "pad-added", G_CALLBACK(&Pipeline::OnPadAdded), this);
        g_signal_connect(d, "no-more-pads", G_CALLBACK(&Pipeline::OnNoMorePads), this);
        // The bin takes the floating reference, so the pipeline owns the decoder and decoder stays
        // a borrowed pointer.
        gst_bin_add(GST_BIN(pipeline.get()), d);
        decoder = d;
        return true;
    }

    // Streaming thread: the decoder found a stream; the first audio one is played.
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
        auto* p = static_cast<Pipeline*>(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (caps == nullptr) {
            // A new pad may have no current caps yet; the queried caps say what it can carry.
            caps = gst_pad_query_caps(pad, nullptr);
        }
        // Audio means the first structure's name starts with "audio/", e.g. "audio/x-raw"; a
        // "video/x-raw" pad is ignored.
        const bool audio =
            caps != nullptr && gst_caps_get_size(caps) > 0 &&
            g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
        if (caps != nullptr) {
            gst_caps_unref(caps);
        }
        // Only the first audio pad is linked; later audio pads of the same file find decodedIn
        // taken and stay unlinked.
        if (audio && !gst_pad_is_linked(p->decodedIn.get())) {
            gst_pad_link(pad, p->decodedIn.get());
        }
    }

    // Streaming thread: every stream is known; without an audio one nothing can play.
    static void OnNoMorePads(GstElement* decoder, gpointer data) {
        auto* p = static_cast<Pipeline*>(data);
        // Posted as coming from the decoder, not the sink, so ProcessEvents treats it as an
        // unplayable song and drops the entry.
        if (!gst_pad_is_linked(p->decodedIn.get())) {
            GError* err = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_WRONG_TYPE,
                                              "no audio stream");
            gst_element_post_message(decoder,
                                     gst_message_new_error(GST_OBJECT(decoder), err, nullptr));
            // gst_message_new_error copies the GError, so the local one is freed here.
            g_error_free(err);
        }
    }

    // Called for each buffer and each downstream or flush event passing the capsfilter's source
    // pad; data always passes on unchanged.
    static GstPadProbeReturn OnProbe(GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* p = static_cast<Pipeline*>(data);
        if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
            p->OnBuffer(GST_PAD_PROBE_INFO_BUFFER(info));
        } else if (GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info)) {
            p->OnEvent(ev);
        }
        return GST_PAD_PROBE_OK;
    }

    void OnEvent(GstEvent* ev) {
        switch (GST_EVENT_TYPE(ev)) {
            case GST_EVENT_CAPS: {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(ev, &caps);
                GstAudioInfo ai;
                // Caps the capsfilter forced to interleaved F32, e.g. 44100 Hz stereo; caps that
                // do not parse leave the old values.
                if (caps != nullptr && gst_audio_info_from_caps(&ai, caps)) {
                    rate = GST_AUDIO_INFO_RATE(&ai);
                    channels = GST_AUDIO_INFO_CHANNELS(&ai);
                }
                break;
            }
            case GST_EVENT_SEGMENT:
                gst_event_copy_segment(ev, &segment);
                // ProcessEvents compares this number with the stale list to tell which seek's
                // ASYNC_DONE it is seeing.
                segmentSeqnum.store(gst_event_get_seqnum(ev));
                nextNs = static_cast<std::int64_t>(segment.time);
                break;
            case GST_EVENT_FLUSH_STOP:
                // A flushing seek drops queued audio; clearing the tap keeps pre-seek samples out
                // of the spectrum.
                tap->Clear();
                break;
            default:
                break;
        }
    }

    void OnBuffer(GstBuffer* buf) {
        if (rate <= 0 || channels <= 0) {
            return;
        }
        GstMapInfo map;
        if (!gst_buffer_map(buf, &map, GST_MAP_READ)) {
            return;
        }
        // Bytes divided by 4 times channels, e.g. 8192 bytes of stereo give 1024 frames; a
        // trailing partial frame is ignored.
        const std::size_t frames = map.size / (sizeof(float) * static_cast<std::size_t>(channels));
        std::int64_t start = nextNs;
        // Maps the timestamp through the segment so samples are keyed by time within the song
        // rather than running time.
        if (GST_BUFFER_PTS_IS_VALID(buf) && segment.format == GST_FORMAT_TIME) {
            const guint64 t =
                gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buf));
            if (t != GST_CLOCK_TIME_NONE) {
                start = static_cast<std::int64_t>(t);
            }
        }
        tap->Push(start, rate, channels, reinterpret_cast<const float*>(map.data), frames);
        // 1024 frames at 44100 Hz advance the expected start by 1024 * 1e9 / 44100 = 23,219,954 ns
        // (rounded down).
        nextNs = start + static_cast<std::int64_t>(frames) * 1'000'000'000 / rate;
        gst_buffer_unmap(buf, &map);
    }
};

// The volume is clamped, so 150 becomes 100 and -5 becomes 0; block_ is a zero-filled buffer of
// kBlock floats for the analyzer.
Player::Player(std::vector<std::string> paths, PlayerOptions options)
    : options_(std::move(options)),
      volume_(std::clamp(options_.volumePercent, 0, 100)),
      block_(SpectrumAnalyzer::kBlock) {
    EnsureGstInit();
    for (auto& p : paths) {
        // Track info starts empty and Info reads it on first request.
        entries_.push_back({std::move(p), std::nullopt});
    }
    pipeline_ = std::make_unique<Pipeline>();
    auto& pl = *pipeline_;
    pl.tap = &tap_;
    // A TIME segment from the start, so OnBuffer can map timestamps even before the first SEGMENT
    // event.
    gst_segment_init(&pl.segment, GST_FORMAT_TIME);

    // uridecodebin -> audioconvert -> F32 caps (the tap) -> volume -> audioconvert ->
    // audioresample -> output. A plain pipeline rather than playbin: playbin takes its
    // own lock when a streaming thread posts a message, and a state change made while
    // a song ends or fails could then wait for that thread forever.
    GstElement* pipeline = gst_pipeline_new("zelvaro-player");
    GstElement* convertIn = gst_element_factory_make("audioconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* volume = gst_element_factory_make("volume", nullptr);
    GstElement* convertOut = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = MakeOutput(options_.audioSink);
    // One line is reported per missing element, so up to five lines can come from the same missing
    // plugin set.
    for (GstElement* e : {convertIn, filter, volume, convertOut, resample}) {
        if (e == nullptr) {
            Report("GStreamer's base elements are missing (gstreamer1.0-plugins-base)");
        }
    }
    pl.pipeline.reset(GST_ELEMENT(gst_object_ref_sink(pipeline)));
    // The bus is kept even when the pipeline is dropped below, so EventFd and ProcessEvents still
    // have a bus to use.
    pl.bus.reset(gst_element_get_bus(pipeline));
    if (convertIn == nullptr || filter == nullptr || volume == nullptr || convertOut == nullptr ||
        resample == nullptr || sink == nullptr) {
        for (GstElement* e : {convertIn, filter, volume, convertOut, resample, sink}) {
            if (e != nullptr) {
                gst_object_unref(e);
            }
        }
        // Without a pipeline the player stays usable but silent: StartEntry returns at once, so
        // Play leaves it Stopped.
        pl.pipeline.reset();
        return;
    }
    // Native-endian 32-bit float, interleaved: the layout OnBuffer's frame count and the tap rely
    // on.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(F32),
                                        "layout", G_TYPE_STRING, "interleaved", nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_bin_add_many(GST_BIN(pipeline), convertIn, filter, volume, convertOut, resample, sink,
                     nullptr);
    gst_object_unref(sink);  // MakeOutput's own reference: the pipeline holds it now
    gst_element_link_many(convertIn, filter, volume, convertOut, resample, sink, nullptr);
    pl.volume = volume;
    pl.sink = sink;
    pl.decodedIn.reset(gst_element_get_static_pad(convertIn, "sink"));
    GstPtr<GstPad> tapped(gst_element_get_static_pad(filter, "src"));
    // Buffers, downstream events (caps, segment) and flush events, so FLUSH_STOP reaches OnEvent;
    // the probe stays on the pad after tapped drops its reference.
    gst_pad_add_probe(tapped.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                      &Pipeline::OnProbe, &pl, nullptr);
    ApplyVolume();
    // READY opens the elements ahead of the first StartEntry.
    gst_element_set_state(pipeline, GST_STATE_READY);
}

// The output: the named element or the default, else a clocked fake sink.
GstElement* Player::MakeOutput(const std::string& name) {
    // Asking for "fakesink" by name goes straight to the silent sink without a report; an empty
    // name means autoaudiosink.
    const bool explicitFake = name == "fakesink";
    const std::string sinkName = name.empty() ? "autoaudiosink" : name;
    GstElement* sink = explicitFake ? nullptr : gst_element_factory_make(sinkName.c_str(), nullptr);
    if (sink != nullptr) {
        // Sunk so the caller gets one full reference on every branch.
        gst_object_ref_sink(sink);
        // READY opens the device; a failure, or an output that holds a fake sink, counts as no
        // output.
        const bool opened =
            gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        if (!opened || HasFakeSinkChild(sink)) {
            gst_element_set_state(sink, GST_STATE_NULL);
            gst_object_unref(sink);
            sink = nullptr;
        } else {
            return sink;
        }
    }
    // Set both for the fallback and for an explicit "fakesink".
    silent_ = true;
    if (!explicitFake) {
        Report("no sound output could be opened; playing silently");
    }
    sink = MakeSilentSink();
    // Null when even fakesink cannot be made; the constructor then gives up on the pipeline.
    if (sink != nullptr) {
        gst_object_ref_sink(sink);
    }
    return sink;
}

Player::~Player() = default;

void Player::Report(const std::string& line) const {
    if (options_.report) {
        options_.report(line);
    } else {
        std::fprintf(stderr, "zelvaro: %s\n", line.c_str());
    }
}

// Reads track info on first request and caches it in the entry; index must be in range.
const TrackInfo& Player::Info(std::size_t index) {
    auto& e = entries_[index];
    if (!e.info) {
        e.info = ReadTrackInfo(e.path);
    }
    return *e.info;
}

std::optional<std::string> Player::FileName(std::int64_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return std::nullopt;
    }
    return entries_[static_cast<std::size_t>(index)].path;
}

std::optional<std::string> Player::Title(std::int64_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        return std::nullopt;
    }
    return Info(static_cast<std::size_t>(index)).title;
}

// -1 without a bus; otherwise the bus's poll descriptor.
int Player::EventFd() const {
    if (!pipeline_->bus) {
        return -1;
    }
    GPollFD fd{};
    gst_bus_get_pollfd(pipeline_->bus.get(), &fd);
    return fd.fd;
}

void Player::ApplyVolume() {
    if (pipeline_->volume != nullptr) {
        // Cubic scale: 50 percent is 0.5 cubic, a linear gain of 0.5^3 = 0.125.
        gst_stream_volume_set_volume(GST_STREAM_VOLUME(pipeline_->volume),
                                     GST_STREAM_VOLUME_FORMAT_CUBIC, volume_ / 100.0);
    }
}

void Player::StartEntry(std::size_t index) {
    GstElement* pipeline = pipeline_->pipeline.get();
    if (pipeline == nullptr || index >= entries_.size()) {
        return;
    }
    index_ = index;
    // READY first stops the old song's streaming, so it posts nothing after the flush below.
    gst_element_set_state(pipeline, GST_STATE_READY);
    // Messages of the song that was playing no longer matter.
    gst_bus_set_flushing(pipeline_->bus.get(), TRUE);
    gst_bus_set_flushing(pipeline_->bus.get(), FALSE);
    tap_.Clear();
    durationNs_.reset();
    deferredSeekNs_.reset();
    seekSeqnum_.reset();
    staleSeqnums_.clear();
    GError* err = nullptr;
    std::unique_ptr<gchar, GFreeDeleter> uri(
        gst_filename_to_uri(entries_[index].path.c_str(), &err));
    if (!uri) {
        const std::string why = err != nullptr ? err->message : "bad file name";
        if (err != nullptr) {
            g_error_free(err);
        }
        // Playing is set before OnError so that its wasRunning is true and it goes on to the entry
        // that slides into this index.
        state_ = PlayState::Playing;
        OnError(why, false);
        return;
    }
    if (!pipeline_->NewDecoder(uri.get())) {
        state_ = PlayState::Playing;
        OnError("GStreamer has no uridecodebin element", false);
        return;
    }
    // Whatever the old decoder posted while it was taken down is of no interest.
    gst_bus_set_flushing(pipeline_->bus.get(), TRUE);
    gst_bus_set_flushing(pipeline_->bus.get(), FALSE);
    // prerolling_ holds until the pipeline's ASYNC_DONE; the pending 0 makes PositionMs answer 0
    // until then.
    state_ = PlayState::Playing;
    prerolling_ = true;
    pendingPositionNs_ = 0;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The reason is on the bus, and ProcessEvents reports it and moves on: one
        // entry that cannot even open per turn of the event loop, not a recursion
        // through a run of them (a playlist on a drive that went away), and the owner,
        // watching the bus, sees the list shrink.
        GstBus* bus = pipeline_->bus.get();
        if (GstMessage* pending = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            gst_bus_post(bus, pending);  // back at the end, after what came before it
        } else {
            GError* error = g_error_new_literal(GST_CORE_ERROR, GST_CORE_ERROR_STATE_CHANGE,
                                                "cannot start playback");
            gst_bus_post(bus, gst_message_new_error(GST_OBJECT(pipeline), error, nullptr));
            g_error_free(error);
        }
    }
}

// Paused resumes, Stopped starts the current entry from its beginning, Playing restarts it through
// SeekMs(0).
void Player::Play() {
    switch (state_) {
        case PlayState::Paused:
            state_ = PlayState::Playing;
            gst_element_set_state(pipeline_->pipeline.get(), GST_STATE_PLAYING);
            break;
        case PlayState::Stopped:
            StartEntry(index_);
            break;
        case PlayState::Playing:
            SeekMs(0);
            break;
    }
}

// Only from Playing; Paused and Stopped are left as they are.
void Player::Pause() {
    if (state_ == PlayState::Playing) {
        state_ = PlayState::Paused;
        gst_element_set_state(pipeline_->pipeline.get(), GST_STATE_PAUSED);
    }
}

// READY keeps the decoder and index_, so Play starts the same entry again from its start.
void Player::Stop() {
    if (pipeline_->pipeline) {
        gst_element_set_state(pipeline_->pipeline.get(), GST_STATE_READY);
        gst_bus_set_flushing(pipeline_->bus.get(), TRUE);
        gst_bus_set_flushing(pipeline_->bus.get(), FALSE);
    }
    state_ = PlayState::Stopped;
    prerolling_ = false;
    pendingPositionNs_.reset();
    deferredSeekNs_.reset();
    seekSeqnum_.reset();
    staleSeqnums_.clear();
    durationNs_.reset();
    tap_.Clear();
}

void Player::Next() {
    if (entries_.empty()) {
        return;
    }
    // Wraps: with 3 entries at index 2, next is 0. While stopped only the index moves; when
    // paused, StartEntry starts the new entry playing.
    const std::size_t next = (index_ + 1) % entries_.size();
    if (state_ == PlayState::Stopped) {
        index_ = next;
    } else {
        StartEntry(next);
    }
}

void Player::Previous() {
    if (entries_.empty()) {
        return;
    }
    // Index 0 wraps to the last entry.
    const std::size_t prev = index_ == 0 ? entries_.size() - 1 : index_ - 1;
    if (state_ == PlayState::Stopped) {
        index_ = prev;
    } else {
        StartEntry(prev);
    }
}

void Player::VolumeUp() {
    // Steps of kVolumeStep percent, capped: 97 goes to 100.
    volume_ = std::min(100, volume_ + kVolumeStep);
    ApplyVolume();
}

void Player::VolumeDown() {
    volume_ = std::max(0, volume_ - kVolumeStep);
    ApplyVolume();
}

void Player::Forward5s() {
    if (state_ != PlayState::Stopped) {
        // SeekMs clamps a target past the end to the length.
        SeekMs(static_cast<std::int64_t>(PositionMs()) + kJumpMs);
    }
}

void Player::Back5s() {
    if (state_ != PlayState::Stopped) {
        // Clamped at 0 here, e.g. 3000 ms goes to 0 rather than -2000.
        SeekMs(std::max<std::int64_t>(0, static_cast<std::int64_t>(PositionMs()) - kJumpMs));
    }
}

// Nothing without a pipeline, when the query fails or when it gives a negative time.
std::optional<std::int64_t> Player::QueryPositionNs() const {
    gint64 pos = 0;
    if (pipeline_->pipeline &&
        gst_element_query_position(pipeline_->pipeline.get(), GST_FORMAT_TIME, &pos) && pos >= 0) {
        return pos;
    }
    return std::nullopt;
}

int Player::PositionMs() {
    if (state_ == PlayState::Stopped) {
        return 0;
    }
    // The pending position wins: right after SeekMs(30000) this answers 30000 before the pipeline
    // reports it. It is capped at INT32_MAX ms.
    const auto ns = pendingPositionNs_ ? pendingPositionNs_ : QueryPositionNs();
    return ns ? static_cast<int>(std::min<std::int64_t>(*ns / kNsPerMs, INT32_MAX)) : 0;
}

std::int64_t Player::LengthMs() {
    // The pipeline is asked only after preroll, and its answer is cached until the next start or
    // stop; before that the file's track info gives the length.
    if (!durationNs_ && state_ != PlayState::Stopped && !prerolling_ && pipeline_->pipeline) {
        gint64 d = 0;
        if (gst_element_query_duration(pipeline_->pipeline.get(), GST_FORMAT_TIME, &d) && d > 0) {
            durationNs_ = d;
        }
    }
    if (durationNs_) {
        return *durationNs_ / kNsPerMs;
    }
    if (index_ < entries_.size()) {
        return Info(index_).lengthMs;
    }
    // Reached only with an index past the list, e.g. an empty list.
    return -1;
}

int Player::LengthSec() {
    const auto ms = LengthMs();
    // 185,999 ms gives 185 s; 0 or -1 give 0.
    return ms > 0 ? static_cast<int>(std::min<std::int64_t>(ms / 1000, INT32_MAX)) : 0;
}

int Player::SeekMs(std::int64_t ms) {
    if (state_ == PlayState::Stopped) {
        return -1;
    }
    const auto length = LengthMs();
    // The position comes from any local sender: keep it where nanoseconds cannot
    // overflow even while the length is still unknown.
    ms = std::clamp<std::int64_t>(ms, 0, INT64_MAX / kNsPerMs);
    if (length >= 0) {
        // With a length of 180000 ms, SeekMs(200000) goes to 180000; with length -1 only the
        // overflow cap applies.
        ms = std::min(ms, length);
    }
    const std::int64_t ns = ms * kNsPerMs;
    // Set before the seek so PositionMs answers the target at once.
    pendingPositionNs_ = ns;
    if (prerolling_) {
        deferredSeekNs_ = ns;  // done as soon as the song has prerolled
        return 0;
    }
    // The segment that went by before this seek, and any of a seek still under way, is
    // not this seek's: an ASYNC_DONE that comes while one of them is the newest belongs
    // to an earlier start or seek (see ProcessEvents).
    if (seekSeqnum_) {
        MarkStale(*seekSeqnum_);
    }
    MarkStale(pipeline_->segmentSeqnum.load());
    // FLUSH drops queued data, which leads to the FLUSH_STOP that clears the tap; ACCURATE lands
    // on the exact time rather than a nearby keyframe.
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
                                        GST_SEEK_TYPE_NONE, 0);
    // Read before sending, since gst_element_send_event takes the event.
    const guint32 seqnum = gst_event_get_seqnum(seek);
    if (gst_element_send_event(pipeline_->pipeline.get(), seek)) {
        seekSeqnum_ = seqnum;
    } else {
        // On failure positions come from the pipeline again.
        pendingPositionNs_.reset();
        seekSeqnum_.reset();
        staleSeqnums_.clear();
    }
    return 0;
}

// Keeps at most kMaxStaleSeqnums numbers, dropping the oldest first; duplicates are allowed.
void Player::MarkStale(std::uint32_t seqnum) {
    if (staleSeqnums_.size() >= kMaxStaleSeqnums) {
        staleSeqnums_.erase(staleSeqnums_.begin());
    }
    staleSeqnums_.push_back(seqnum);
}

void Player::OnEndOfSong() {
    // No wrap here: after the last entry the player stops with index_ still on it.
    if (index_ + 1 < entries_.size()) {
        StartEntry(index_ + 1);
    } else {
        Stop();
    }
}

void Player::OnError(const std::string& message, bool fromOutput) {
    // Output errors stop playback but keep every entry.
    if (fromOutput) {
        Report("sound output failed: " + message);
        Stop();
        return;
    }
    if (index_ < entries_.size()) {
        Report("cannot play " + entries_[index_].path + ": " + message);
        // The next entry slides into index_: with A, B, C and B failing, index_ 1 now names C.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index_));
    }
    // Read before Stop, which sets Stopped.
    const bool wasRunning = state_ != PlayState::Stopped;
    Stop();
    if (entries_.empty()) {
        index_ = 0;
        return;
    }
    if (index_ >= entries_.size()) {
        // With A, B, C and C failing at index 2, index_ becomes 1 and the player stays stopped.
        index_ = entries_.size() - 1;  // the bad entry was the last: the list ends
        return;
    }
    if (wasRunning) {
        StartEntry(index_);
    }
}

void Player::ProcessEvents() {
    GstBus* bus = pipeline_->bus.get();
    if (bus == nullptr) {
        return;
    }
    // Pops until the bus is empty or a handler returns early.
    while (GstMessage* msg = gst_bus_pop(bus)) {
        // The guard unrefs each message, including on the early returns.
        std::unique_ptr<GstMessage, decltype(&gst_message_unref)> guard(msg, gst_message_unref);
        switch (GST_MESSAGE_TYPE(msg)) {
            case GST_MESSAGE_EOS:
                OnEndOfSong();
                return;  // the bus was flushed; later messages belong to the old song
            case GST_MESSAGE_ERROR: {
                // From the output when the source is the sink or sits inside it, e.g. an element
                // within an autoaudiosink bin.
                const bool fromOutput =
                    pipeline_->sink != nullptr &&
                    (GST_MESSAGE_SRC(msg) == GST_OBJECT(pipeline_->sink) ||
                     gst_object_has_as_ancestor(GST_MESSAGE_SRC(msg), GST_OBJECT(pipeline_->sink)));
                OnError(GstErrorText(msg), fromOutput);
                return;
            }
            case GST_MESSAGE_ASYNC_DONE:
                // Only the pipeline's own ASYNC_DONE marks a preroll or seek as done; those of
                // child elements are ignored.
                if (GST_MESSAGE_SRC(msg) != GST_OBJECT(pipeline_->pipeline.get())) {
                    break;
                }
                // Done with an earlier start or seek, handled only after a newer seek
                // went out: until the newer one's segment has gone by, the pipeline's
                // position is stale and the pending one still holds.
                if (seekSeqnum_ &&
                    std::find(staleSeqnums_.begin(), staleSeqnums_.end(),
                              pipeline_->segmentSeqnum.load()) != staleSeqnums_.end()) {
                    // Seek A goes out as 7 while segment 3 is newest, so 3 is stale; seek B (9)
                    // follows before A is done and marks 7 stale. An ASYNC_DONE seen while segment
                    // 7 is newest is skipped here; once segment 9 has gone by, the next one is
                    // accepted.
                    break;
                }
                seekSeqnum_.reset();
                staleSeqnums_.clear();
                prerolling_ = false;
                if (deferredSeekNs_) {
                    const auto ns = *deferredSeekNs_;
                    deferredSeekNs_.reset();
                    // prerolling_ is now false, so this sends a real seek instead of deferring
                    // again.
                    SeekMs(ns / kNsPerMs);
                } else {
                    pendingPositionNs_.reset();
                }
                break;
            default:
                break;
        }
    }
}

void Player::FillSpectrum(std::span<std::uint8_t> row) {
    // Zeroed first so every early return leaves a silent row.
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    if (state_ != PlayState::Playing) {
        return;
    }
    const auto pos = pendingPositionNs_ ? pendingPositionNs_ : QueryPositionNs();
    // A false return from CopyEndingAt leaves the row zero.
    if (!pos || !tap_.CopyEndingAt(*pos, block_)) {
        return;
    }
    // Uses the sample rate the tap last recorded.
    analyzer_.Compute(block_, tap_.LastFormat().rate, row);
}

}  // namespace zelvaro::host
