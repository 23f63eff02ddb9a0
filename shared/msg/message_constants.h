#pragma once
// Message numbers and window handles as the programs use them, and the rule that turns
// a message name into the same number in every process.

#include <cstdint>
#include <string_view>

namespace zelvaro::msg {

// A window's handle: (owning pid << 8) | n, n = 1..255. Never 0, never HWND_BROADCAST.
using WindowHandle = std::uint32_t;

inline constexpr WindowHandle kNoWindow = 0;
inline constexpr WindowHandle HWND_BROADCAST = 0xFFFF;

inline constexpr std::uint32_t WM_USER = 0x0400;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_COPYDATA = 0x004A;

// The process that owns a window.
constexpr std::uint32_t WindowProcessId(WindowHandle handle) {
    return handle >> 8;
}

// The number a message name stands for: 0xC000 + FNV-1a-32 of its UTF-8 bytes modulo
// 0x4000, so every program that registers the same name gets the same number.
constexpr std::uint32_t RegisterWindowMessage(std::string_view name) {
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return 0xC000u + hash % 0x4000u;
}

}  // namespace zelvaro::msg
