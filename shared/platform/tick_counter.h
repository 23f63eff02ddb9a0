#pragma once
// The system tick counter: milliseconds since some fixed moment, 32 bits wide, so it
// wraps about every 49.7 days exactly as the Windows counter does. Code that measures
// time with it must subtract ticks as unsigned 32-bit values.

#include <cstdint>

namespace zelvaro {

class TickSource {
public:
    virtual ~TickSource() = default;
    [[nodiscard]] virtual std::uint32_t Now() const = 0;
};

// Reads CLOCK_MONOTONIC.
class SystemTickSource final : public TickSource {
public:
    [[nodiscard]] std::uint32_t Now() const override;
};

// A clock that moves only when told to; for tests.
class ManualTickSource final : public TickSource {
public:
    explicit ManualTickSource(std::uint32_t start = 0) : now_(start) {}
    [[nodiscard]] std::uint32_t Now() const override { return now_; }
    void Set(std::uint32_t ms) { now_ = ms; }
    void Advance(std::uint32_t ms) { now_ += ms; }  // wraps like the real counter

private:
    std::uint32_t now_;
};

// The counter every part of a program reads. Defaults to the system clock; a test
// installs its own source for the lifetime of a ScopedTickSource.
[[nodiscard]] std::uint32_t GetTickCount();
[[nodiscard]] const TickSource& CurrentTickSource();

class ScopedTickSource {
public:
    explicit ScopedTickSource(const TickSource& source);
    ~ScopedTickSource();
    ScopedTickSource(const ScopedTickSource&) = delete;
    ScopedTickSource& operator=(const ScopedTickSource&) = delete;

private:
    const TickSource* previous_;
};

}  // namespace zelvaro
