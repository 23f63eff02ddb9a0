/*
 * Checks the layer's pure encoding rules without sockets or processes: request and reply frames
 * byte for byte, readers that take frames in pieces and refuse bad ones early, copy-data records,
 * registered message numbers, the runtime directory path and endpoint file names. Each reader is
 * fed with Feed and, when the sender closes, Finish; the FrameState returned shows whether more
 * bytes are wanted, the frame is whole, or it was refused. Frames built with EncodeRequest and
 * EncodeReply feed the reader tests, so both directions are checked against each other.
 */
#include "shared/msg/wire_format.h"

#include <gtest/gtest.h>

#include "shared/msg/copy_data.h"
#include "shared/msg/endpoint_directory.h"
#include "shared/msg/message_constants.h"
#include "shared/msg/runtime_directory.h"

namespace zelvaro::msg {
namespace {

TEST(WireFormat, RequestBytesAreLittleEndianInTheFixedOrder) {
    // Layout: 4-byte magic, 4-byte target, 4-byte msg, 8-byte wParam, 8-byte lParam, 4-byte
    // payload length, then the payload; 4+4+4+8+8+4+2 gives the 34 bytes.
    const std::string frame = EncodeRequest(0x0001a2b3, 0x4A, -2, 0x0102030405060708, "xy");
    const std::string expected(
        "ZWM1"
        "\xb3\xa2\x01\x00"
        "\x4a\x00\x00\x00"
        "\xfe\xff\xff\xff\xff\xff\xff\xff"
        "\x08\x07\x06\x05\x04\x03\x02\x01"
        "\x02\x00\x00\x00"
        "xy",
        34);
    EXPECT_EQ(frame, expected);
    // A reply is 4-byte magic, 8-byte result, 4-byte length and the data: 16 + 2 = 18 bytes, with
    // -1 as eight 0xff bytes.
    EXPECT_EQ(EncodeReply(-1, "ab"),
              std::string("ZWR1\xff\xff\xff\xff\xff\xff\xff\xff\x02\x00\x00\x00"
                          "ab",
                          18));
}

TEST(WireFormat, RequestArrivingByteByByteIsComplete) {
    // Every prefix short of the last byte must be Incomplete while still asking for more bytes, so
    // no header or payload boundary is misjudged.
    const std::string frame = EncodeRequest(0x100, WM_COPYDATA, 3, -7, BuildTextRecord("héllo"));
    RequestReader reader(0x100);
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        ASSERT_EQ(reader.Feed(frame.substr(i, 1)), FrameState::Incomplete) << i;
        ASSERT_GT(reader.Wanted(), 0u);
    }
    ASSERT_EQ(reader.Feed(frame.substr(frame.size() - 1)), FrameState::Complete);
    EXPECT_EQ(reader.Wanted(), 0u);
    EXPECT_EQ(reader.Frame().target, 0x100u);
    EXPECT_EQ(reader.Frame().msg, WM_COPYDATA);
    EXPECT_EQ(reader.Frame().wParam, 3);
    EXPECT_EQ(reader.Frame().lParam, -7);
    EXPECT_EQ(ParseTextRecord(reader.Frame().payload)->text, "héllo");
    // Anything after the frame is more than it holds.
    EXPECT_EQ(reader.Feed("z"), FrameState::Invalid);
}

TEST(WireFormat, BadRequestsAreRefusedAsSoonAsTheyShow) {
    const std::string good = EncodeRequest(0x100, WM_USER, 1, 2, "abc");
    std::string badMagic = good;
    badMagic[3] = '2';
    std::string tooLong = EncodeRequest(0x100, WM_USER, 1, 2, "");
    // The length field starts at offset 28 (4+4+4+8+8); bytes 01 00 10 00 read little-endian as
    // 0x00100001.
    tooLong[28] = 0x01, tooLong[30] = 0x10;  // 1 MiB + 1
    std::string limit = EncodeRequest(0x100, WM_USER, 1, 2, "");
    // 0x00100000 passes the check and, with no payload sent, the reader waits for more.
    limit[30] = 0x10;  // exactly 1 MiB is allowed
    const struct {
        const char* name;
        std::string bytes;
        FrameState state;
        bool finish;  // the peer closes after these bytes
    } cases[] = {
        {"magic judged after 4 bytes", badMagic.substr(0, 4), FrameState::Invalid, false},
        {"other target", EncodeRequest(0x101, WM_USER, 1, 2, "").substr(0, 8), FrameState::Invalid,
         false},
        {"broadcast target", EncodeRequest(0xFFFF, WM_USER, 1, 2, ""), FrameState::Invalid, false},
        {"n over 1 MiB", tooLong, FrameState::Invalid, false},
        {"n of exactly 1 MiB", limit, FrameState::Incomplete, false},
        {"short copy data", EncodeRequest(0x100, WM_COPYDATA, 3, 0, "1234567"), FrameState::Invalid,
         false},
        {"empty copy data record", EncodeRequest(0x100, WM_COPYDATA, 3, 0, "12345678"),
         FrameState::Complete, false},
        {"ends inside the payload", good.substr(0, good.size() - 1), FrameState::Invalid, true},
        {"ends inside the header", good.substr(0, 10), FrameState::Invalid, true},
        {"nothing then end", "", FrameState::Invalid, true},
        {"too many bytes", good + "!", FrameState::Invalid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestReader reader(0x100);
        FrameState state = reader.Feed(c.bytes);
        // Finish stands for the sender closing; a frame cut short at any point, even before its
        // first byte, is then refused.
        if (c.finish) {
            state = reader.Finish();
        }
        EXPECT_EQ(state, c.state);
    }
}

TEST(WireFormat, RepliesAreCheckedToo) {
    const std::string reply = EncodeReply(123, "Artist - Title");
    ReplyReader reader;
    // Five bytes cover the magic and only part of the result, so the reader must wait.
    EXPECT_EQ(reader.Feed(reply.substr(0, 5)), FrameState::Incomplete);
    EXPECT_EQ(reader.Feed(reply.substr(5)), FrameState::Complete);
    EXPECT_EQ(reader.Frame().result, 123);
    EXPECT_EQ(reader.Frame().data, "Artist - Title");

    ReplyReader request;
    // A request starts with a different magic, so a reply reader refuses it.
    EXPECT_EQ(request.Feed(EncodeRequest(1, 2, 3, 4, "")), FrameState::Invalid);
    std::string huge = EncodeReply(1, "");
    // The reply length field starts at offset 12 (4+8), here set to 0x00100001, over the limit.
    huge[12] = 0x01, huge[14] = 0x10;
    ReplyReader big;
    EXPECT_EQ(big.Feed(huge), FrameState::Invalid);
    ReplyReader cut;
    // The reply is 16 + 14 = 30 bytes, so 20 of them end inside the data.
    cut.Feed(reply.substr(0, 20));
    EXPECT_EQ(cut.Finish(), FrameState::Invalid);
}

TEST(CopyData, TextRecordsCarryTheirZeroByte) {
    const std::string record = BuildTextRecord("Done");
    // An 8-byte little-endian dwData of 16, the text, then its zero byte: 8 + 4 + 1 = 13.
    EXPECT_EQ(record, std::string("\x10\0\0\0\0\0\0\0Done\0", 13));
    const auto parsed = ParseTextRecord(record);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dwData, kTextRecordTag);
    EXPECT_EQ(parsed->text, "Done");

    // Text ends at the first zero byte; a record with no zero byte, or under 8 bytes, is refused.
    EXPECT_EQ(ParseTextRecord(BuildCopyData(16, std::string("ab\0cd", 5)))->text, "ab");
    EXPECT_EQ(ParseTextRecord(BuildTextRecord(""))->text, "");
    EXPECT_FALSE(ParseTextRecord(BuildCopyData(16, "no zero")));
    EXPECT_FALSE(ParseTextRecord("1234567"));
    EXPECT_FALSE(ParseCopyData("1234567"));
    const std::string payload = BuildCopyData(0x1122334455667788, "xyz");
    const auto raw = ParseCopyData(payload);  // views into the payload
    EXPECT_EQ(raw->dwData, 0x1122334455667788u);
    EXPECT_EQ(raw->bytes, "xyz");
}

TEST(RegisteredMessages, FollowFnv1aIntoTheRegisteredRange) {
    // FNV-1a-32: "" = 0x811c9dc5, "a" = 0xe40c292c, "foobar" = 0xbf9cf968.
    static_assert(RegisterWindowMessage("") == 0xC000 + 0x811c9dc5 % 0x4000);
    EXPECT_EQ(RegisterWindowMessage("a"), 0xC000u + 0xe40c292cu % 0x4000u);
    EXPECT_EQ(RegisterWindowMessage("foobar"), 0xC000u + 0xbf9cf968u % 0x4000u);
    const auto id = RegisterWindowMessage("Osvikv Kkcby t4p8d{?f)");
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
}

TEST(RuntimeDirectory, PathFollowsTheEnvironmentInOrder) {
    // An explicit directory wins, with a trailing slash dropped; empty or null falls to the second
    // argument plus /zelvaro, and failing both, to /tmp/zelvaro- followed by the third argument.
    EXPECT_EQ(RuntimeDirectoryPath("/r/z", "/run/user/5", 5), "/r/z");
    EXPECT_EQ(RuntimeDirectoryPath("/r/z/", nullptr, 5), "/r/z");
    EXPECT_EQ(RuntimeDirectoryPath("", "/run/user/5", 5), "/run/user/5/zelvaro");
    EXPECT_EQ(RuntimeDirectoryPath(nullptr, "/run/user/5", 5), "/run/user/5/zelvaro");
    EXPECT_EQ(RuntimeDirectoryPath(nullptr, "", 1000), "/tmp/zelvaro-1000");
    EXPECT_EQ(RuntimeDirectoryPath(nullptr, nullptr, 0), "/tmp/zelvaro-0");
}

TEST(EndpointFiles, NamesCarryTheHandleInHexAndTheClassAsGiven) {
    // Eight lowercase hex digits, a dot, then the class name unchanged; the name is split at the
    // first dot, so later dots belong to the class.
    EXPECT_EQ(detail::EndpointFileName(0x0001a2b3, "Winamp v1.x"), "0001a2b3.Winamp v1.x");
    const auto parsed = detail::ParseEndpointFileName("0001a2b3.Winamp v1.x");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->handle, 0x0001a2b3u);
    EXPECT_EQ(parsed->className, "Winamp v1.x");
    EXPECT_EQ(detail::ParseEndpointFileName("0001a2b3.a.b")->className, "a.b");
    // Refused: uppercase hex, seven digits, no dot, empty class, handle 0001a200, the broadcast
    // value 0xFFFF, a leading dot and non-hex digits.
    for (const char* bad : {"0001A2B3.x", "0001a2b.x", "0001a2b3", "0001a2b3.", "0001a200.x",
                            "0000ffff.x", ".bind-0001a2b3", "zzzzzzzz.x"}) {
        EXPECT_FALSE(detail::ParseEndpointFileName(bad)) << bad;
    }
}

}  // namespace
}  // namespace zelvaro::msg
