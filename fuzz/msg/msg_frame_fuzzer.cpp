// Feeds arbitrary bytes, cut into arbitrary pieces, to the request and reply readers
// and to the WM_COPYDATA parsers, and checks what a decided frame must satisfy.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/msg/copy_data.h"
#include "shared/msg/message_constants.h"
#include "shared/msg/wire_format.h"

using namespace zelvaro::msg;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The first bytes choose the target and how the rest is cut.
template <typename Reader>
void FeedInPieces(Reader& reader, std::string_view bytes, std::uint8_t cut) {
    std::size_t at = 0;
    while (at < bytes.size() && reader.State() == FrameState::Incomplete) {
        const std::size_t wanted = reader.Wanted();
        Check(wanted > 0);
        const std::size_t piece = cut == 0 ? wanted : std::min<std::size_t>(cut, bytes.size() - at);
        reader.Feed(bytes.substr(at, piece));
        at += piece;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const std::uint32_t target = data[0] | (data[1] << 8) | (data[2] << 16) | (data[3] << 24);
    const std::uint8_t cut = data[4];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 5, size - 5);

    RequestReader request(target);
    FeedInPieces(request, bytes, cut);
    if (request.State() == FrameState::Complete) {
        const RequestFrame& frame = request.Frame();
        Check(frame.target == target);
        Check(frame.payload.size() <= kMaxFrameData);
        Check(frame.msg != WM_COPYDATA || frame.payload.size() >= kCopyDataHeaderSize);
        // A complete frame is exactly what the encoder makes of its fields.
        const std::string again =
            EncodeRequest(frame.target, frame.msg, frame.wParam, frame.lParam, frame.payload);
        Check(bytes.substr(0, again.size()) == again);
        if (frame.msg == WM_COPYDATA) {
            Check(ParseCopyData(frame.payload).has_value());
        }
        if (const auto record = ParseTextRecord(frame.payload)) {
            Check(record->text.find('\0') == std::string_view::npos);
        }
    }
    if (request.State() == FrameState::Incomplete) {
        Check(request.Finish() == FrameState::Invalid);
    }

    ReplyReader reply;
    FeedInPieces(reply, bytes, cut);
    if (reply.State() == FrameState::Complete) {
        const ReplyFrame& frame = reply.Frame();
        Check(frame.data.size() <= kMaxFrameData);
        const std::string again = EncodeReply(frame.result, frame.data);
        Check(bytes.substr(0, again.size()) == again);
    }
    return 0;
}
