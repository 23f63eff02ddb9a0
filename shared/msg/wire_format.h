#pragma once
// The bytes that travel between windows of different processes: one request frame and
// one reply frame per connection, integers little-endian. Everything here is pure (no
// I/O), so the code that decides whether a frame is acceptable can be tested and fuzzed
// on plain byte strings.
//
//   request:  u32 magic "ZWM1"  u32 target  u32 msg  i64 wParam  i64 lParam  u32 n  n bytes
//   reply:    u32 magic "ZWR1"  i64 result  u32 m  m bytes

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvaro::msg {

inline constexpr std::uint32_t kRequestMagic = 0x314D575A;  // "ZWM1" in little-endian bytes
inline constexpr std::uint32_t kReplyMagic = 0x3152575A;    // "ZWR1"
inline constexpr std::size_t kRequestHeaderSize = 32;
inline constexpr std::size_t kReplyHeaderSize = 16;
// Largest payload of a request and largest data of a reply.
inline constexpr std::size_t kMaxFrameData = 1024 * 1024;
// A WM_COPYDATA payload starts with its u64 dwData.
inline constexpr std::size_t kCopyDataHeaderSize = 8;

struct RequestFrame {
    std::uint32_t target = 0;
    std::uint32_t msg = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    std::string payload;
};

struct ReplyFrame {
    std::int64_t result = 0;
    std::string data;
};

// Whole frames as they go on the wire. The caller keeps payload and data within
// kMaxFrameData; longer ones are still encoded (and then refused by the receiver).
[[nodiscard]] std::string EncodeRequest(std::uint32_t target, std::uint32_t msg,
                                        std::int64_t wParam, std::int64_t lParam,
                                        std::string_view payload);
[[nodiscard]] std::string EncodeReply(std::int64_t result, std::string_view data);

enum class FrameState {
    Incomplete,  // acceptable so far, more bytes needed
    Complete,    // a whole, valid frame
    Invalid,     // can never become valid: the connection is closed without a reply
};

// Collects one frame from bytes that arrive in pieces and decides as early as possible.
// Feeding more bytes than the frame holds makes it invalid; Finish() says the peer
// closed its side, which makes an incomplete frame invalid.
class FrameReader {
public:
    virtual ~FrameReader() = default;

    FrameState Feed(std::string_view bytes);
    FrameState Finish();
    // How many bytes complete the frame (or at least its header); 0 once decided.
    [[nodiscard]] std::size_t Wanted() const;
    [[nodiscard]] FrameState State() const { return state_; }

protected:
    explicit FrameReader(std::size_t headerSize) : headerSize_(headerSize) {}
    // Judges the first bytes before the header is complete (false: refuse).
    [[nodiscard]] virtual bool PrefixAcceptable(std::string_view prefix) const = 0;
    // Reads the whole header; gives the size of the data that follows (false: refuse).
    [[nodiscard]] virtual bool TakeHeader(std::string_view header, std::size_t& dataSize) = 0;
    virtual void TakeData(std::string_view data) = 0;

private:
    FrameState Decide();

    std::size_t headerSize_;
    std::string buffer_;
    std::size_t frameSize_ = 0;  // header + data, known once the header is in
    FrameState state_ = FrameState::Incomplete;
};

// A request is refused when the magic is wrong, the target is not the receiving
// window's handle, n exceeds kMaxFrameData or a WM_COPYDATA payload is shorter than its
// dwData.
class RequestReader final : public FrameReader {
public:
    explicit RequestReader(std::uint32_t expectedTarget)
        : FrameReader(kRequestHeaderSize), expectedTarget_(expectedTarget) {}
    // Valid once State() is Complete.
    [[nodiscard]] const RequestFrame& Frame() const { return frame_; }

private:
    bool PrefixAcceptable(std::string_view prefix) const override;
    bool TakeHeader(std::string_view header, std::size_t& dataSize) override;
    void TakeData(std::string_view data) override { frame_.payload.assign(data); }

    std::uint32_t expectedTarget_;
    RequestFrame frame_;
};

// A reply is refused when the magic is wrong or m exceeds kMaxFrameData.
class ReplyReader final : public FrameReader {
public:
    ReplyReader() : FrameReader(kReplyHeaderSize) {}
    [[nodiscard]] const ReplyFrame& Frame() const { return frame_; }

private:
    bool PrefixAcceptable(std::string_view prefix) const override;
    bool TakeHeader(std::string_view header, std::size_t& dataSize) override;
    void TakeData(std::string_view data) override { frame_.data.assign(data); }

    ReplyFrame frame_;
};

}  // namespace zelvaro::msg
