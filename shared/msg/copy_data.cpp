/*
 * Packs and unpacks WM_COPYDATA payloads: a dwData header of kCopyDataHeaderSize bytes, least
 * significant first, then the raw bytes, with one zero byte added after the text of a text record.
 * Builders return owning strings, but the parsers return views into the payload they are given, so
 * that payload must outlive their result.
 */
#include "shared/msg/copy_data.h"

#include "shared/msg/wire_format.h"

namespace zelvaro::msg {

std::string BuildCopyData(std::uint64_t dwData, std::string_view bytes) {
    std::string out;
    out.reserve(kCopyDataHeaderSize + bytes.size());
    for (std::size_t i = 0; i < kCopyDataHeaderSize; ++i) {
        // Byte i holds bits 8i..8i+7, so dwData 16 becomes byte 0x10 followed by zero bytes.
        out.push_back(static_cast<char>((dwData >> (8 * i)) & 0xFF));
    }
    out.append(bytes);
    return out;
}

std::string BuildTextRecord(std::string_view text, std::uint64_t dwData) {
    std::string out = BuildCopyData(dwData, text);
    out.push_back('\0');
    return out;
}

std::optional<CopyData> ParseCopyData(std::string_view payload) {
    if (payload.size() < kCopyDataHeaderSize) {
        return std::nullopt;
    }
    CopyData data;
    for (std::size_t i = 0; i < kCopyDataHeaderSize; ++i) {
        data.dwData |= static_cast<std::uint64_t>(static_cast<unsigned char>(payload[i]))
                       << (8 * i);
    }
    data.bytes = payload.substr(kCopyDataHeaderSize);
    return data;
}

std::optional<TextRecord> ParseTextRecord(std::string_view payload) {
    const auto data = ParseCopyData(payload);
    if (!data) {
        return std::nullopt;
    }
    // The first zero ends the text, so bytes "ab\0cd" give the text "ab".
    const auto zero = data->bytes.find('\0');
    if (zero == std::string_view::npos) {
        return std::nullopt;
    }
    return TextRecord{data->dwData, data->bytes.substr(0, zero)};
}

}  // namespace zelvaro::msg
