/*
 * Keeps one Record per wanted media player, fed by the bus adapter's event methods, and answers
 * the PlayerControl queries from the player Choose picks. Each Record holds a base position and
 * the clock time of that base, and PositionUs moves it forward by the elapsed time times the rate
 * while the player is playing. Reads go out through send_ as ReadPosition requests and come back
 * through PositionRead or PositionReadFailed. readUnderWay allows one read per player at a time,
 * and discardRead drops an answer that was asked for before a local seek. Commands become Requests
 * for the followed player only.
 */
#include "host/core/follow/followed_players.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace zelvaro::host {

using mpris::Request;

namespace {

Request Make(Request::Kind kind, const std::string& busName) {
    Request r;
    r.kind = kind;
    r.busName = busName;
    return r;
}

}  // namespace

FollowedPlayers::FollowedPlayers(std::string name, SendFn send, ClockFn now)
    : name_(std::move(name)), send_(std::move(send)), now_(std::move(now)) {
    // Removing the prefix makes "--follow org.mpris.MediaPlayer2.vlc" and "--follow vlc" match the
    // same names.
    if (name_.starts_with(mpris::kBusPrefix)) {
        name_.erase(0, mpris::kBusPrefix.size());
    }
}

bool FollowedPlayers::Wanted(std::string_view busName) const {
    if (!busName.starts_with(mpris::kBusPrefix)) {
        return false;
    }
    busName.remove_prefix(mpris::kBusPrefix.size());
    // A prefix match on the rest: name "vlc" wants both "...vlc" and "...vlc.instance42". An empty
    // name_ wants every player, but never the bus prefix alone.
    return !busName.empty() && busName.starts_with(name_);
}

std::optional<std::string> FollowedPlayers::Followed() const {
    return followed_;
}

const FollowedPlayers::Record* FollowedPlayers::Current() const {
    if (!followed_) {
        return nullptr;
    }
    const auto it = players_.find(*followed_);
    return it == players_.end() ? nullptr : &it->second;
}

FollowedPlayers::Record* FollowedPlayers::Current() {
    // Reuses the const lookup and drops const, which holds because this object is not const here.
    return const_cast<Record*>(std::as_const(*this).Current());
}

std::int64_t FollowedPlayers::PositionUs(const Record& r, std::int64_t nowMs) const {
    double us = static_cast<double>(r.baseUs);
    if (r.state == PlayState::Playing) {
        // Example: a base of 10 000 000 us at 5 000 ms, with now at 7 000 ms and rate 1.5, gives
        // 10 000 000 + 2 000 * 1000 * 1.5 = 13 000 000 us. When paused or stopped, the base is
        // returned as it is.
        us += static_cast<double>(nowMs - r.baseAtMs) * 1000.0 * r.rate;
    }
    // Kept well inside the 64-bit range: a length near its top ("endless") turns into
    // 2^63 as a double, which does not convert back, and seeks add to the result.
    constexpr std::int64_t kFar = INT64_MAX / 2;
    // A length of 0 or less counts as unknown, so only kFar bounds the result; a negative result
    // is clamped to 0.
    const double top =
        static_cast<double>(r.metadata.lengthUs > 0 ? std::min(r.metadata.lengthUs, kFar) : kFar);
    return static_cast<std::int64_t>(std::clamp(us, 0.0, top));
}

void FollowedPlayers::Rebase(Record& r, std::int64_t positionUs, std::int64_t nowMs) {
    r.baseUs = positionUs;
    r.baseAtMs = nowMs;
}

void FollowedPlayers::RequestRead(const std::string& busName, Record& r) {
    // Keeps at most one read per player in flight; PositionRead and PositionReadFailed clear the
    // flag.
    if (r.readUnderWay) {
        return;
    }
    r.readUnderWay = true;
    send_(Make(Request::Kind::ReadPosition, busName));
}

void FollowedPlayers::Appeared(const std::string& busName) {
    if (!Wanted(busName)) {
        return;
    }
    // A name already present is reset to a fresh Record, which is stopped and has no metadata.
    players_[busName] = Record{};
    Choose();
}

void FollowedPlayers::Vanished(const std::string& busName) {
    // Names that were never added, such as unwanted ones, are ignored. Once the followed name is
    // cleared, Followed reports nothing unless Choose finds another player.
    if (players_.erase(busName) == 0) {
        return;
    }
    if (followed_ == busName) {
        followed_.reset();
    }
    Choose();
}

void FollowedPlayers::Updated(const std::string& busName, const mpris::Update& update) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    Record& r = it->second;
    const std::int64_t now = now_();
    bool moved = false;  // the position must be read afresh
    if (update.metadata && *update.metadata != r.metadata) {
        const auto& m = *update.metadata;
        // Only a new track id, URL or title counts as a new track and restarts the clock at 0. A
        // change in the length alone, for example, keeps the position.
        if (m.trackId != r.metadata.trackId || m.url != r.metadata.url ||
            m.title != r.metadata.title) {
            Rebase(r, 0, now);
            moved = true;
        }
        r.metadata = m;
    }
    if (update.rate && std::isfinite(*update.rate) && *update.rate >= 0.0) {
        // The rebase comes before the rate change, so time already played counts at the old rate.
        // After 2 s at rate 1, a switch to rate 2 adds 2 000 000 us, not 4 000 000. Negative or
        // non-finite rates are ignored.
        Rebase(r, PositionUs(r, now), now);
        r.rate = *update.rate;
    }
    if (update.playbackStatus) {
        const PlayState state = mpris::StateFromStatus(*update.playbackStatus);
        if (state != r.state) {
            // The position is taken under the old state. Leaving Playing freezes the extrapolated
            // position, entering Playing starts from the base, and Stopped resets it to 0.
            Rebase(r, state == PlayState::Stopped ? 0 : PositionUs(r, now), now);
            // Only changes into or out of Playing move the counter, so lastPlayingChange orders
            // the players by their last start or stop; a change between Paused and Stopped leaves
            // it alone.
            if (state == PlayState::Playing || r.state == PlayState::Playing) {
                r.lastPlayingChange = ++changes_;
            }
            r.state = state;
            moved = true;
        }
    }
    if (update.volume && std::isfinite(*update.volume)) {
        r.volume = *update.volume;
    }
    if (update.canSeek) {
        r.canSeek = *update.canSeek;
    }
    // A position sent in the same update counts as a fresh read. Otherwise a change of track or
    // status makes a read due.
    if (update.positionUs) {
        Rebase(r, *update.positionUs, now);
        r.lastReadMs = now;
    } else if (moved) {
        r.lastReadMs.reset();
    }
    Choose();
    // Choose runs first, so the read goes to the player that is followed after this update.
    // Stopped players are not read, because their position is 0.
    if (followed_ == busName && !r.lastReadMs && r.state != PlayState::Stopped) {
        RequestRead(busName, r);
    }
}

void FollowedPlayers::Seeked(const std::string& busName, std::int64_t positionUs) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    const std::int64_t now = now_();
    Rebase(it->second, std::max<std::int64_t>(0, positionUs), now);
    it->second.lastReadMs = now;
}

void FollowedPlayers::PositionRead(const std::string& busName, std::int64_t positionUs,
                                   std::int64_t atMs) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    Record& r = it->second;
    r.readUnderWay = false;
    // exchange clears the flag while testing it, so only the one read that was in flight at the
    // seek is dropped.
    if (std::exchange(r.discardRead, false)) {
        return;  // read before a seek of ours; the next poll reads again
    }
    // Rebased at atMs, the time of the reading, not at now, so while playing the time the answer
    // spent on the bus is still counted.
    Rebase(r, std::max<std::int64_t>(0, positionUs), atMs);
    r.lastReadMs = atMs;
}

void FollowedPlayers::PositionReadFailed(const std::string& busName) {
    const auto it = players_.find(busName);
    if (it == players_.end()) {
        return;
    }
    it->second.readUnderWay = false;
    it->second.discardRead = false;
    // A player that does not answer is asked again a second later, not on every poll.
    it->second.lastReadMs = now_();
}

// consider scans the players in name order and keeps the last one that better accepts. In the
// first two passes the comparison with best makes the highest lastPlayingChange win. In the last
// two, best == nullptr makes the first match by name win.
void FollowedPlayers::Choose() {
    const Record* best = nullptr;
    const std::string* bestName = nullptr;
    const auto consider = [&](const auto& better) {
        for (const auto& [name, r] : players_) {
            if (better(r)) {
                best = &r;
                bestName = &name;
            }
        }
    };
    // The one playing that started last.
    consider([&](const Record& r) {
        return r.state == PlayState::Playing &&
               (best == nullptr || r.lastPlayingChange > best->lastPlayingChange);
    });
    // The one that was playing last.
    if (best == nullptr) {
        consider([&](const Record& r) {
            return r.lastPlayingChange > 0 &&
                   (best == nullptr || r.lastPlayingChange > best->lastPlayingChange);
        });
    }
    // Never seen playing: stay with the one followed, else a paused one, else any.
    if (best == nullptr && Current() != nullptr) {
        // When no player has ever played, the current choice stays even if another player is
        // paused, so the window does not hop between idle players.
        return;
    }
    if (best == nullptr) {
        consider([&](const Record& r) { return best == nullptr && r.state == PlayState::Paused; });
    }
    if (best == nullptr) {
        consider([&](const Record&) { return best == nullptr; });
    }
    if (bestName == nullptr || followed_ == *bestName) {
        return;
    }
    followed_ = *bestName;
    Record& r = players_.at(*followed_);
    // A new followed player has its read time cleared, so its position is read before the clock is
    // trusted.
    r.lastReadMs.reset();
    if (r.state != PlayState::Stopped) {
        RequestRead(*followed_, r);
    }
}

PlayState FollowedPlayers::State() const {
    const Record* r = Current();
    return r != nullptr ? r->state : PlayState::Stopped;
}

int FollowedPlayers::PositionMs() {
    Record* r = Current();
    if (r == nullptr || r->state == PlayState::Stopped) {
        return 0;
    }
    const std::int64_t now = now_();
    // Polls drive the reading: with the last read at 4 000 ms, a poll asks again from 5 000 ms on,
    // and between reads the clock answers.
    if (!r->lastReadMs || now - *r->lastReadMs >= kReadIntervalMs) {
        RequestRead(*followed_, *r);
    }
    // Capped at INT32_MAX milliseconds, about 24.8 days, because the interface returns int.
    return static_cast<int>(std::min<std::int64_t>(PositionUs(*r, now) / 1000, INT32_MAX));
}

int FollowedPlayers::LengthSec() {
    const Record* r = Current();
    if (r == nullptr || r->metadata.lengthUs <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<std::int64_t>(r->metadata.lengthUs / 1'000'000, INT32_MAX));
}

std::size_t FollowedPlayers::Count() const {
    const Record* r = Current();
    // A followed player without a track counts as an empty playlist. With a track the count is 1,
    // and CurrentIndex is always 0.
    return r != nullptr && r->metadata.HasTrack() ? 1 : 0;
}

std::optional<std::string> FollowedPlayers::FileName(std::int64_t index) const {
    if (index != 0 || Count() == 0) {
        return std::nullopt;
    }
    return mpris::FilePathOf(Current()->metadata.url);
}

std::optional<std::string> FollowedPlayers::Title(std::int64_t index) {
    if (index != 0 || Count() == 0) {
        return std::nullopt;
    }
    return mpris::TitleOf(Current()->metadata);
}

void FollowedPlayers::Send(Request::Kind kind) {
    if (Current() != nullptr) {
        send_(Make(kind, *followed_));
    }
}

void FollowedPlayers::Play() {
    Send(Request::Kind::Play);
}
void FollowedPlayers::Pause() {
    Send(Request::Kind::Pause);
}
void FollowedPlayers::Stop() {
    Send(Request::Kind::Stop);
}
void FollowedPlayers::Next() {
    Send(Request::Kind::Next);
}
void FollowedPlayers::Previous() {
    Send(Request::Kind::Previous);
}

void FollowedPlayers::VolumeUp() {
    Record* r = Current();
    if (r == nullptr || !r->volume) {
        return;
    }
    const double v = mpris::SteppedVolume(*r->volume, +1);
    // At either end SteppedVolume returns the same value, and then no request is sent.
    if (v != *r->volume) {
        // Taken at once, so that quick steps add up before the player confirms them.
        r->volume = v;
        auto request = Make(Request::Kind::SetVolume, *followed_);
        request.volume = v;
        send_(request);
    }
}

void FollowedPlayers::VolumeDown() {
    Record* r = Current();
    if (r == nullptr || !r->volume) {
        return;
    }
    const double v = mpris::SteppedVolume(*r->volume, -1);
    if (v != *r->volume) {
        r->volume = v;
        auto request = Make(Request::Kind::SetVolume, *followed_);
        request.volume = v;
        send_(request);
    }
}

// Moves the clock to the target at once (the window answers the new position, as the
// built-in player does after a seek) and sends the seek; the position is read again at
// the next poll.
// A relative jump sends its offset as it is: the player knows best where its track
// begins and ends.
void FollowedPlayers::Jump(std::int64_t targetUs, std::optional<std::int64_t> offsetUs) {
    // Needs a followed player; SeekMs, Forward5s and Back5s check Current() before they call this.
    Record& r = *Current();
    const std::int64_t now = now_();
    const std::int64_t fromUs = PositionUs(r, now);
    if (offsetUs) {
        targetUs = fromUs + *offsetUs;
    }
    // Bounded by the known length, then by 0. At 3 s, a jump back 5 s sets the local clock to 0,
    // while the Seek request still carries -5 000 000.
    if (r.metadata.lengthUs > 0) {
        targetUs = std::min(targetUs, r.metadata.lengthUs);
    }
    targetUs = std::max<std::int64_t>(0, targetUs);
    // SetPosition needs a track id that is an object path other than kNoTrack. Anything else is
    // sent as a relative Seek, and an absolute target becomes targetUs - fromUs.
    const bool byTrack = !offsetUs && mpris::IsObjectPath(r.metadata.trackId) &&
                         r.metadata.trackId != mpris::kNoTrack;
    auto request = Make(byTrack ? Request::Kind::SetPosition : Request::Kind::Seek, *followed_);
    request.us = byTrack ? targetUs : offsetUs.value_or(targetUs - fromUs);
    if (byTrack) {
        request.trackId = r.metadata.trackId;
    }
    send_(request);
    Rebase(r, targetUs, now);
    // An answer to a read already in flight was measured before this seek and would move the clock
    // back, so it is marked for dropping.
    r.discardRead = r.readUnderWay;
    r.lastReadMs.reset();
}

int FollowedPlayers::SeekMs(std::int64_t ms) {
    const Record* r = Current();
    if (r == nullptr || r->state == PlayState::Stopped || !r->canSeek) {
        return -1;
    }
    // The clamp keeps ms * 1000 inside int64. A return of -1 means nothing was sought.
    Jump(std::clamp<std::int64_t>(ms, 0, INT64_MAX / 1000) * 1000, std::nullopt);
    return 0;
}

void FollowedPlayers::Forward5s() {
    const Record* r = Current();
    if (r != nullptr && r->state != PlayState::Stopped && r->canSeek) {
        // With an offset given, Jump ignores the target of 0.
        Jump(0, mpris::kJumpUs);
    }
}

void FollowedPlayers::Back5s() {
    const Record* r = Current();
    if (r != nullptr && r->state != PlayState::Stopped && r->canSeek) {
        Jump(0, -mpris::kJumpUs);
    }
}

}  // namespace zelvaro::host
