#pragma once
// The built-in player: a playlist played through GStreamer, with the state rules the
// player window answers by (pause does not toggle; play resumes, starts or restarts;
// next and previous wrap; the end of a song moves on, the end of the last one stops).
//
// Used from one thread (the GUI thread). Bus messages (end of song, errors, finished
// seeks) are handled in ProcessEvents, which the owner calls when EventFd becomes
// readable, or regularly.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/player/player_control.h"
#include "host/core/playlist/track_info.h"
#include "host/core/spectrum/sample_tap.h"
#include "host/core/spectrum/spectrum_analyzer.h"

using GstElement = struct _GstElement;

namespace zelvaro::host {

struct PlayerOptions {
    // GStreamer element to play through; empty means the default output
    // (autoaudiosink). When it cannot be opened the player plays silently.
    std::string audioSink;
    int volumePercent = 100;  // 0..100
    // Receives one line per problem (a missing output, a song that cannot be played).
    // Default: "zelvaro: <line>" on standard error.
    std::function<void(const std::string&)> report;
};

class Player final : public PlayerControl, public SpectrumSource {
public:
    static constexpr int kVolumeStep = 5;  // percent per volume up/down
    static constexpr int kJumpMs = 5000;   // forward/back five seconds

    Player(std::vector<std::string> paths, PlayerOptions options);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    [[nodiscard]] PlayState State() const override { return state_; }
    // True when no sound output could be opened and the player plays into a clocked
    // fake sink.
    [[nodiscard]] bool Silent() const { return silent_; }

    // 0 while stopped.
    [[nodiscard]] int PositionMs() override;
    // Length of the current entry in whole seconds (rounded down); 0 when unknown.
    [[nodiscard]] int LengthSec() override;
    // Jumps within the current song, clamped to 0..length; 0 on success, -1 while
    // stopped (nothing happens then).
    int SeekMs(std::int64_t ms) override;

    [[nodiscard]] std::size_t Count() const override { return entries_.size(); }
    [[nodiscard]] std::size_t CurrentIndex() const override { return index_; }
    // File name and title of an entry; nothing for an index out of range.
    [[nodiscard]] std::optional<std::string> FileName(std::int64_t index) const override;
    [[nodiscard]] std::optional<std::string> Title(std::int64_t index) override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    void Next() override;
    void Previous() override;
    void VolumeUp() override;
    void VolumeDown() override;
    void Forward5s() override;
    void Back5s() override;
    [[nodiscard]] int VolumePercent() const { return volume_; }

    // Handles waiting bus messages; never blocks.
    void ProcessEvents();
    // A descriptor that is readable while bus messages wait.
    [[nodiscard]] int EventFd() const;

    // Spectrum of the samples heard right now (zeros unless playing).
    void FillSpectrum(std::span<std::uint8_t> row) override;
    [[nodiscard]] SampleTap::Format StreamFormat() const override { return tap_.LastFormat(); }

private:
    struct Entry {
        std::string path;
        std::optional<TrackInfo> info;
    };
    struct Pipeline;

    void StartEntry(std::size_t index);
    void Report(const std::string& line) const;
    void ApplyVolume();
    GstElement* MakeOutput(const std::string& name);
    const TrackInfo& Info(std::size_t index);
    std::optional<std::int64_t> QueryPositionNs() const;
    std::int64_t LengthMs();
    void MarkStale(std::uint32_t seqnum);
    void OnEndOfSong();
    void OnError(const std::string& message, bool fromOutput);

    PlayerOptions options_;
    std::vector<Entry> entries_;
    std::size_t index_ = 0;
    PlayState state_ = PlayState::Stopped;
    bool silent_ = false;
    int volume_ = 100;
    // Until the pipeline has prerolled after a start or a seek, positions are answered
    // from here (the pipeline's own answer is stale or missing then).
    std::optional<std::int64_t> pendingPositionNs_;
    bool prerolling_ = false;  // a start is under way; seeks wait for it
    std::optional<std::int64_t> deferredSeekNs_;
    std::optional<std::int64_t> durationNs_;
    // The seek under way, and the numbers of segments that are not its own (the one
    // before it, those of seeks it overtook): GStreamer gives a seek's segment the
    // seek's number.
    std::optional<std::uint32_t> seekSeqnum_;
    static constexpr std::size_t kMaxStaleSeqnums = 16;
    std::vector<std::uint32_t> staleSeqnums_;
    SampleTap tap_;
    SpectrumAnalyzer analyzer_;
    std::vector<float> block_;
    std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace zelvaro::host
