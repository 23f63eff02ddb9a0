/*
 * Builds request and reply frames as fixed little-endian headers followed by their data, and reads
 * them back in pieces. A FrameReader keeps the bytes fed to it and, through Decide, checks the
 * header's leading fields first, then the whole header, then waits for exactly the frame's size.
 * RequestReader and ReplyReader supply the checks and the header parsing for their kind of frame.
 * Bytes past the frame, or an end before it is whole, make the frame invalid.
 */
#include "shared/msg/wire_format.h"

#include "shared/msg/message_constants.h"

namespace zelvaro::msg {
namespace {

// Writes the lowest byte first, sizeof(T) bytes in all; a uint32_t 0x01020304 becomes bytes 04 03
// 02 01.
template <typename T>
void Put(std::string& out, T value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
}

// Reads sizeof(T) bytes from `at` without bounds checks, so the caller must have at least at +
// sizeof(T) bytes.
template <typename T>
T Get(std::string_view bytes, std::size_t at) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return static_cast<T>(bits);
}

}  // namespace

std::string EncodeRequest(std::uint32_t target, std::uint32_t msg, std::int64_t wParam,
                          std::int64_t lParam, std::string_view payload) {
    std::string out;
    out.reserve(kRequestHeaderSize + payload.size());
    // Request layout: magic at 0, target at 4, msg at 8, wParam at 12, lParam at 20, data size at
    // 28.
    Put(out, kRequestMagic);
    Put(out, target);
    Put(out, msg);
    Put(out, wParam);
    Put(out, lParam);
    Put(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out;
}

std::string EncodeReply(std::int64_t result, std::string_view data) {
    std::string out;
    out.reserve(kReplyHeaderSize + data.size());
    // Reply layout: magic at 0, result at 4, data size at 12.
    Put(out, kReplyMagic);
    Put(out, result);
    Put(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
    return out;
}

FrameState FrameReader::Feed(std::string_view bytes) {
    // A frame that is already complete or invalid turns invalid on any further non-empty bytes; an
    // empty feed leaves it as it is.
    if (state_ != FrameState::Incomplete) {
        if (!bytes.empty()) {
            state_ = FrameState::Invalid;
        }
        return state_;
    }
    buffer_.append(bytes);
    return state_ = Decide();
}

FrameState FrameReader::Finish() {
    // An end of input before the frame is whole makes it invalid; a complete frame stays complete.
    if (state_ == FrameState::Incomplete) {
        state_ = FrameState::Invalid;
    }
    return state_;
}

std::size_t FrameReader::Wanted() const {
    if (state_ != FrameState::Incomplete) {
        return 0;
    }
    return (frameSize_ == 0 ? headerSize_ : frameSize_) - buffer_.size();
}

FrameState FrameReader::Decide() {
    const std::string_view b = buffer_;
    // frameSize_ stays 0 until the header has been read.
    if (frameSize_ == 0) {
        // Fields are judged as soon as their bytes are in, so garbage is refused early.
        if (!PrefixAcceptable(b.substr(0, headerSize_))) {
            return FrameState::Invalid;
        }
        if (b.size() < headerSize_) {
            return FrameState::Incomplete;
        }
        std::size_t dataSize = 0;
        if (!TakeHeader(b.substr(0, headerSize_), dataSize)) {
            return FrameState::Invalid;
        }
        frameSize_ = headerSize_ + dataSize;
    }
    if (b.size() > frameSize_) {
        return FrameState::Invalid;
    }
    if (b.size() < frameSize_) {
        return FrameState::Incomplete;
    }
    TakeData(b.substr(headerSize_));
    buffer_.clear();
    buffer_.shrink_to_fit();
    return FrameState::Complete;
}

bool RequestReader::PrefixAcceptable(std::string_view prefix) const {
    // The magic is checked once 4 bytes are in and the target once 8 are in, so a frame meant for
    // another window is refused early.
    return (prefix.size() < 4 || Get<std::uint32_t>(prefix, 0) == kRequestMagic) &&
           (prefix.size() < 8 || Get<std::uint32_t>(prefix, 4) == expectedTarget_);
}

bool RequestReader::TakeHeader(std::string_view header, std::size_t& dataSize) {
    const auto msg = Get<std::uint32_t>(header, 8);
    const auto n = Get<std::uint32_t>(header, 28);
    // A WM_COPYDATA request must carry at least its copy-data header.
    if (n > kMaxFrameData || (msg == WM_COPYDATA && n < kCopyDataHeaderSize)) {
        return false;
    }
    frame_.target = Get<std::uint32_t>(header, 4);
    frame_.msg = msg;
    frame_.wParam = Get<std::int64_t>(header, 12);
    frame_.lParam = Get<std::int64_t>(header, 20);
    dataSize = n;
    return true;
}

bool ReplyReader::PrefixAcceptable(std::string_view prefix) const {
    return prefix.size() < 4 || Get<std::uint32_t>(prefix, 0) == kReplyMagic;
}

bool ReplyReader::TakeHeader(std::string_view header, std::size_t& dataSize) {
    const auto m = Get<std::uint32_t>(header, 12);
    if (m > kMaxFrameData) {
        return false;
    }
    frame_.result = Get<std::int64_t>(header, 4);
    dataSize = m;
    return true;
}

}  // namespace zelvaro::msg
