#include "shared/regex/regex.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zelvaro {
namespace {

TEST(Regex, FollowsTheFilterMatchingRules) {
    struct Case {
        const char* pattern;
        const char* subject;
        bool matches;
        const char* whole;
    };
    const Case cases[] = {
        {"a.c", "a\r\nc", false, ""},        // "." is one character: CR LF is two
        {"a..c", "a\r\nc", true, "a\r\nc"},  // "." matches line breaks
        {"^b", "a\nb", false, ""},           // "^" only at the start of the text
        {"a$", "a\nb", false, ""},           // "$" only at the end of the text
        {"b$", "a\nb\n", false, ""},         // not before a final line break either
        {"ABC", "abc", false, ""},           // case-sensitive
        {"<b>(.*)</b>", "<b>x</b><b>y</b>", true, "<b>x</b><b>y</b>"},  // greedy
        {"<b>(.*?)</b>", "<b>x</b><b>y</b>", true, "<b>x</b>"},         // lazy
        {"x\\s+y\\Z", "x \t\r\ny", true, "x \t\r\ny"},
        {"\xC3\xA9+", "caf\xC3\xA9\xC3\xA9!", true, "\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const Regex re(c.pattern);
        ASSERT_TRUE(re.ok()) << re.error();
        const MatchResult r = re.Match(c.subject);
        EXPECT_EQ(r.matched(), c.matches);
        if (r.matched()) {
            EXPECT_EQ(r.match.Text(c.subject, 0), c.whole);
        }
    }
}

TEST(Regex, ReportsGroupsWithTheirPositions) {
    const Regex re("(a)|(b)(c)?");
    const std::string s = "xxb";
    const MatchResult r = re.Match(s);
    ASSERT_TRUE(r.matched());
    ASSERT_EQ(r.match.groups.size(), 4u);
    EXPECT_FALSE(r.match.GroupMatched(1));
    EXPECT_TRUE(r.match.GroupMatched(2));
    EXPECT_FALSE(r.match.GroupMatched(3));
    EXPECT_EQ(r.match.groups[2].start, 2u);
    EXPECT_EQ(r.match.Text(s, 2), "b");
    EXPECT_EQ(r.match.Text(s, 3), "");
    EXPECT_EQ(re.Match(s, 3).status, MatchStatus::NoMatch);
    EXPECT_EQ(re.Match(s, 99).status, MatchStatus::NoMatch);
}

TEST(Regex, BadExpressionIsAResultNotAnException) {
    const Regex re("(unclosed");
    EXPECT_FALSE(re.ok());
    EXPECT_NE(re.error().find("offset"), std::string::npos);
    EXPECT_EQ(re.Match("unclosed").status, MatchStatus::Error);
    MatchStatus status{};
    EXPECT_EQ(re.ReplaceAll("keep me", "x", &status), "keep me");
    EXPECT_EQ(status, MatchStatus::Error);
}

TEST(Regex, CatastrophicBacktrackingEndsAsNoMatch) {
    // Nested quantifiers that the engine cannot simplify away.
    const Regex re("(a|aa)+(b|c)*\\1x$");
    ASSERT_TRUE(re.ok()) << re.error();
    const std::string subject = std::string(30, 'a') + "b";
    const auto started = std::chrono::steady_clock::now();
    const MatchResult r = re.Match(subject);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(r.matched());
    EXPECT_LT(took, std::chrono::seconds(5));  // a hang guard, not a speed goal

    const Regex classic("(a+)+$");
    EXPECT_FALSE(classic.Match(std::string(30, 'a') + "b").matched());
}

TEST(Regex, ReplacesEveryMatchLiterally) {
    struct Case {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"(<br.?.?.?>)|(<BR.?.?.?>)", "a<br>b<BR />c<Br>d", "\r\n", "a\r\nb\r\nc<Br>d"},
        {"x*", "ab", "-", "-a-b-"},  // empty matches step over one character
        {"\xC3\xA9?", "\xC3\xA9" "z", "_", "__z_"},
        {"q", "none here", "$1", "none here"},
        {"n", "none", "$1", "$1o$1e"},  // the replacement is not a template
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Regex(c.pattern).ReplaceAll(c.subject, c.replacement), c.result);
    }
}

TEST(Regex, InvalidUtf8SubjectDoesNotFail) {
    const Regex re("b");
    EXPECT_TRUE(re.Match("a\xFF\xFE" "b").matched());
}

}  // namespace
}  // namespace zelvaro
