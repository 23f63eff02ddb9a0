/*
 * Tests the JSON reader. Parse returns a ParseResult holding either a value tree or an error text,
 * and the Value accessors return null when a name is missing or the value is of another kind.
 * Input outside the strict grammar, invalid UTF-8 included, is refused with an error, and Limits
 * caps both nesting depth and the total count of values.
 */
#include "agent/core/lrclib/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvaro::json {
namespace {

TEST(JsonReader, ReadsValuesOfEveryKind) {
    const ParseResult r = Parse(
        " {\"s\": \"a\\\"b\\\\c\\/\\n\\u00e9\\ud83c\\udfb5\xE2\x99\xAA\", \"n\": -12.5e1,"
        " \"z\": 0, \"t\": true, \"f\": false, \"0\": null, \"a\": [1, [], {}],"
        " \"s\": \"second\"}\r\n");
    ASSERT_TRUE(r.value) << r.error;
    const Value& v = *r.value;
    ASSERT_NE(v.Find("s"), nullptr);
    // Escapes, a surrogate pair and raw UTF-8 all end as UTF-8; a repeated name
    // finds the first.
    EXPECT_EQ(*v.Find("s")->AsString(), "a\"b\\c/\n\xC3\xA9\xF0\x9F\x8E\xB5\xE2\x99\xAA");
    // -12.5e1 is -12.5 times 10, so -125.
    EXPECT_EQ(*v.Find("n")->AsNumber(), -125.0);
    EXPECT_EQ(*v.Find("z")->AsNumber(), 0.0);
    EXPECT_TRUE(*v.Find("t")->AsBool());
    EXPECT_FALSE(*v.Find("f")->AsBool());
    EXPECT_TRUE(v.Find("0")->IsNull());
    ASSERT_NE(v.Find("a")->AsArray(), nullptr);
    // The empty array and the empty object count as elements, giving three.
    EXPECT_EQ(v.Find("a")->AsArray()->size(), 3u);
    EXPECT_EQ(v.Find("missing"), nullptr);
    EXPECT_EQ(v.Find("a")->Find("x"), nullptr);  // not an object
}

TEST(JsonReader, RejectsEverythingOutsideTheGrammar) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank", "  "},
        {"trailing comma", "[1,]"},
        {"trailing member comma", "{\"a\":1,}"},
        {"leading zero", "01"},
        {"bare dot", "1."},
        {"plus sign", "+1"},
        {"NaN", "NaN"},
        {"too large", "1e999"},
        {"comment", "[1] // x"},
        {"single quotes", "['a']"},
        {"unquoted name", "{a:1}"},
        {"missing colon", "{\"a\" 1}"},
        {"two values", "1 2"},
        {"unterminated", "\"abc"},
        {"raw line feed", "\"a\nb\""},
        {"bad escape", "\"\\x\""},
        {"short unicode escape", "\"\\u12\""},
        {"lone high surrogate", "\"\\ud83c\""},
        {"lone low surrogate", "\"\\udfb5\""},
        {"latin-1 byte", "\"caf\xE9\""},
        {"overlong", "\"\xC0\x80\""},
        {"encoded surrogate", "\"\xED\xA0\x80\""},
        {"truncated sequence", "\"\xE2\x99\""},
        {"truncated literal", "tru"},
        {"unclosed array", "[1, 2"},
        {"NUL inside", std::string("[1\0]", 4)},
    };
    // Every case must fail both ways, with no value and a non-empty error; the NUL case is built
    // with an explicit length so that the zero byte stays in the string.
    for (const auto& c : cases) {
        const ParseResult r = Parse(c.text);
        EXPECT_FALSE(r.value) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

TEST(JsonReader, NestingAndValueCountAreBounded) {
    // Depth counts each open array or object: [[[[1]]]] opens four and passes, five fails, and
    // four nested objects around an empty one also make five. Containers count as values too: nine
    // numbers plus their array make ten, the limit, while ten numbers make eleven.
    const Limits limits{.maxDepth = 4, .maxValues = 10};
    EXPECT_TRUE(Parse("[[[[1]]]]", limits).value);
    EXPECT_EQ(Parse("[[[[[1]]]]]", limits).error, "nested too deeply");
    EXPECT_EQ(Parse("{\"a\":{\"a\":{\"a\":{\"a\":{}}}}}", limits).error, "nested too deeply");
    EXPECT_TRUE(Parse("[1,2,3,4,5,6,7,8,9]", limits).value);
    EXPECT_EQ(Parse("[1,2,3,4,5,6,7,8,9,10]", limits).error, "too many values");

    // The default depth limit stops a deep body long before the stack would.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_EQ(Parse(deep).error, "nested too deeply");
}

}  // namespace
}  // namespace zelvaro::json
