#pragma once
// The media players on the session bus and the one the player window follows: their
// state as the bus adapter reports it, the choice of player, the position clock, and
// the window's answers and commands (mapped as in mpris_mapping.h).
//
// Choice: players whose bus name is kBusPrefix + NAME or starts with it (every player
// when no NAME is given). Among them the one that is playing (the one that started
// last when several are), else the one that was playing last, else a paused one, else
// the first by name.
//
// Position: read when the track, the status or the followed player changes, taken
// from Seeked, and read again at most every second while it is asked for; between
// reads it runs on the clock at Rate while playing, so the display's polls cost no
// bus call. At most one read per player is under way.
//
// Qt-free and single-threaded; the adapter calls the event methods and carries out the
// requests it is sent.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "host/core/follow/mpris_mapping.h"
#include "host/core/player/player_control.h"

namespace zelvaro::host {

class FollowedPlayers final : public PlayerControl {
public:
    using SendFn = std::function<void(const mpris::Request&)>;
    using ClockFn = std::function<std::int64_t()>;  // monotonic milliseconds

    static constexpr std::int64_t kReadIntervalMs = 1000;

    // name: the NAME of --follow NAME (with or without kBusPrefix), empty for any.
    FollowedPlayers(std::string name, SendFn send, ClockFn now);

    // True for the bus names this follower watches.
    [[nodiscard]] bool Wanted(std::string_view busName) const;

    void Appeared(const std::string& busName);
    void Vanished(const std::string& busName);
    void Updated(const std::string& busName, const mpris::Update& update);
    void Seeked(const std::string& busName, std::int64_t positionUs);
    // The answer to a ReadPosition; atMs is when the player read it.
    void PositionRead(const std::string& busName, std::int64_t positionUs, std::int64_t atMs);
    void PositionReadFailed(const std::string& busName);

    // The bus name of the followed player, or nothing.
    [[nodiscard]] std::optional<std::string> Followed() const;

    [[nodiscard]] PlayState State() const override;
    [[nodiscard]] int PositionMs() override;
    [[nodiscard]] int LengthSec() override;
    int SeekMs(std::int64_t ms) override;
    [[nodiscard]] std::size_t Count() const override;
    [[nodiscard]] std::size_t CurrentIndex() const override { return 0; }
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

private:
    struct Record {
        PlayState state = PlayState::Stopped;
        mpris::Metadata metadata;
        double rate = 1.0;
        std::optional<double> volume;
        bool canSeek = false;
        // The clock: the position was baseUs at baseAtMs.
        std::int64_t baseUs = 0;
        std::int64_t baseAtMs = 0;
        std::optional<std::int64_t> lastReadMs;  // nothing: a read is due
        bool readUnderWay = false;
        bool discardRead = false;             // the read under way was asked before a seek of ours
        std::uint64_t lastPlayingChange = 0;  // when it last started or stopped playing
    };

    [[nodiscard]] const Record* Current() const;
    Record* Current();
    [[nodiscard]] std::int64_t PositionUs(const Record& r, std::int64_t nowMs) const;
    void Rebase(Record& r, std::int64_t positionUs, std::int64_t nowMs);
    void RequestRead(const std::string& busName, Record& r);
    void Send(mpris::Request::Kind kind);
    void Jump(std::int64_t targetUs, std::optional<std::int64_t> offsetUs);
    void Choose();

    std::string name_;
    SendFn send_;
    ClockFn now_;
    std::map<std::string, Record> players_;
    std::optional<std::string> followed_;
    std::uint64_t changes_ = 0;
};

}  // namespace zelvaro::host
