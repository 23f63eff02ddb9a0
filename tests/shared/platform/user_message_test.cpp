/*
 * Tests that ShowUserMessage hands kind, caption and text to a handler installed by
 * ScopedUserMessageHandler, and that once the guard is gone messages go to the default, which
 * writes to standard error.
 */
#include "shared/platform/user_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvaro {
namespace {

TEST(UserMessage, GoesToTheInstalledHandlerThenBackToTheDefault) {
    std::vector<UserMessage> seen;
    {
        ScopedUserMessageHandler guard([&](const UserMessage& m) { seen.push_back(m); });
        ShowUserMessage(MessageKind::Error, "Caption", "Could not do it");
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, MessageKind::Error);
    EXPECT_EQ(seen[0].caption, "Caption");
    EXPECT_EQ(seen[0].text, "Could not do it");

    testing::internal::CaptureStderr();
    ShowUserMessage(MessageKind::Warning, "", "two\nlines");
    // The default prints a lowercase kind prefix and turns the line break into a space. seen
    // staying at one shows the removed handler got nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: two lines\n");
    EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace zelvaro
