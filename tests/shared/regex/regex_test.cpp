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

// Lyric-site expressions written with alternations inside a repeated group keep one
// frame per character on the compiled matcher's stack: a whole page must fit.
TEST(Regex, RepeatedAlternationsSpanAWholePage) {
    std::string lyric;
    while (lyric.size() < 1000) {
        lyric += "a lyric line, sung\r\n";
    }
    std::string page(90'000 - lyric.size() - 64, 'x');
    for (std::size_t i = 79; i < page.size(); i += 80) {
        page[i] = '\n';
    }
    struct Case {
        const char* what;
        std::string subject;
        std::size_t groupLength;
    };
    const std::string wholePage = "<div>" + page + lyric + "</div>";
    const std::string lyricBlock = page + "<div>" + lyric + "</div>";
    const Case cases[] = {
        {"the whole page", wholePage, page.size() + lyric.size()},
        {"a 1 KB lyric block at the end of a page", lyricBlock, lyric.size()},
    };
    for (const Case& c : cases) {
        for (const char* pattern :
             {"<div>((.|\\s)*?)</div>", "<div>((.|\\s)*)</div>", "<div>((?:.|\\n)+)</div>"}) {
            SCOPED_TRACE(std::string(c.what) + ": " + pattern);
            const Regex re(pattern);
            const MatchResult r = re.Match(c.subject);
            ASSERT_EQ(r.status, MatchStatus::Matched);
            EXPECT_EQ(r.match.groups[1].length(), c.groupLength);
        }
    }
}

// A few nested ranges make every start position cost up to the step limit: one page
// is tens of thousands of such attempts, minutes of work. The time budget of the call
// ends it as a clean no-match.
TEST(Regex, CraftedPageEndsAtTheCallsTimeBudget) {
    const std::string page = std::string(90'000, 'a') + "!y x";
    for (const char* pattern : {"a{0,1500}a{0,1500}!x", "(.{0,1000})(.{0,1000})!x"}) {
        SCOPED_TRACE(pattern);
        const Regex re(pattern, Regex::Limits{.timeLimit = std::chrono::milliseconds(100)});
        EXPECT_EQ(re.Match(page).status, MatchStatus::LimitExceeded);
        MatchStatus status{};
        EXPECT_EQ(re.ReplaceAll(page, "-", &status), page);
        EXPECT_EQ(status, MatchStatus::LimitExceeded);
    }
}

TEST(Regex, ADeadlineSharedBySeveralCallsEndsThemAll) {
    const Regex easy("(b+)");
    const std::string subject = "aaabbb";
    ASSERT_TRUE(easy.Match(subject, 0, Regex::Clock::now() + std::chrono::seconds(5)).matched());
    const Regex::Deadline spent = Regex::Clock::now();
    EXPECT_EQ(easy.Match(subject, 0, spent).status, MatchStatus::LimitExceeded);
    MatchStatus status{};
    EXPECT_EQ(easy.ReplaceAll(subject, "-", &status, spent), subject);
    EXPECT_EQ(status, MatchStatus::LimitExceeded);
}

TEST(Regex, SettingsAtThePatternStartStillWork) {
    const Regex utf("(*UTF)(*LIMIT_MATCH=100000)caf\xC3\xA9");
    ASSERT_TRUE(utf.ok()) << utf.error();
    EXPECT_TRUE(utf.Match("un caf\xC3\xA9").matched());
    const Regex limited("(*LIMIT_MATCH=1000)(a|aa)+(b|c)*x$");
    ASSERT_TRUE(limited.ok()) << limited.error();
    EXPECT_EQ(limited.Match(std::string(40, 'a') + "x!").status, MatchStatus::LimitExceeded);
    // Faults are reported where the caller wrote them.
    EXPECT_NE(Regex("ab)c").error().find("at offset 2"), std::string::npos)
        << Regex("ab)c").error();
    EXPECT_NE(Regex("(*UTF)ab)c").error().find("at offset 8"), std::string::npos)
        << Regex("(*UTF)ab)c").error();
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
        {"\xC3\xA9?",
         "\xC3\xA9"
         "z",
         "_", "__z_"},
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
    EXPECT_TRUE(re.Match("a\xFF\xFE"
                         "b")
                    .matched());
}

}  // namespace
}  // namespace zelvaro
