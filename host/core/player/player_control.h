#pragma once
// What the player window answers from, and what the frame timer takes the spectrum
// from: the built-in player provides both, and so does a player followed on the
// session bus (with the sound server's capture for the spectrum).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "host/core/spectrum/sample_tap.h"

namespace zelvaro::host {

// The values query 104 answers.
enum class PlayState : int { Stopped = 0, Playing = 1, Paused = 3 };

class PlayerControl {
public:
    virtual ~PlayerControl() = default;

    [[nodiscard]] virtual PlayState State() const = 0;
    // 0 while stopped.
    [[nodiscard]] virtual int PositionMs() = 0;
    // Length of the current entry in whole seconds (rounded down); 0 when unknown.
    [[nodiscard]] virtual int LengthSec() = 0;
    // Jumps within the current song; 0 when done, -1 when the player cannot (nothing
    // happens then).
    virtual int SeekMs(std::int64_t ms) = 0;

    [[nodiscard]] virtual std::size_t Count() const = 0;
    [[nodiscard]] virtual std::size_t CurrentIndex() const = 0;
    // File name and title of an entry; nothing for an index out of range.
    [[nodiscard]] virtual std::optional<std::string> FileName(std::int64_t index) const = 0;
    [[nodiscard]] virtual std::optional<std::string> Title(std::int64_t index) = 0;

    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual void VolumeUp() = 0;
    virtual void VolumeDown() = 0;
    virtual void Forward5s() = 0;
    virtual void Back5s() = 0;

protected:
    PlayerControl() = default;
    PlayerControl(const PlayerControl&) = default;
    PlayerControl& operator=(const PlayerControl&) = default;
};

class SpectrumSource {
public:
    virtual ~SpectrumSource() = default;
    // Spectrum row of the samples heard right now (zeros when nothing is heard).
    virtual void FillSpectrum(std::span<std::uint8_t> row) = 0;
    [[nodiscard]] virtual SampleTap::Format StreamFormat() const = 0;

protected:
    SpectrumSource() = default;
    SpectrumSource(const SpectrumSource&) = default;
    SpectrumSource& operator=(const SpectrumSource&) = default;
};

}  // namespace zelvaro::host
