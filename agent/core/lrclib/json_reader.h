#pragma once
// A small, strict JSON reader for answers from the web: the grammar of RFC 8259 and
// nothing more (no comments, no trailing commas, no NaN, no leading zeros, no bytes
// that are not UTF-8, no lone surrogates), with limits on nesting and on the number of
// values, so that a hostile body costs bounded stack and memory. No exceptions: a
// body that breaks any rule gives nothing, with the reason.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace zelvaro::json {

class Value;
using Array = std::vector<Value>;
// Members in the order of the text; a name may repeat (Find gives the first).
using Object = std::vector<std::pair<std::string, Value>>;

class Value {
public:
    Value() = default;
    template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Value>) explicit Value(T v)
        : data_(std::move(v)) {}

    [[nodiscard]] bool IsNull() const { return std::holds_alternative<std::nullptr_t>(data_); }
    [[nodiscard]] const bool* AsBool() const { return std::get_if<bool>(&data_); }
    [[nodiscard]] const double* AsNumber() const { return std::get_if<double>(&data_); }
    [[nodiscard]] const std::string* AsString() const { return std::get_if<std::string>(&data_); }
    [[nodiscard]] const Array* AsArray() const { return std::get_if<Array>(&data_); }
    [[nodiscard]] const Object* AsObject() const { return std::get_if<Object>(&data_); }
    // The first member called `name`, if this is an object that has one.
    [[nodiscard]] const Value* Find(std::string_view name) const;

private:
    std::variant<std::nullptr_t, bool, double, std::string, Array, Object> data_ = nullptr;
};

struct Limits {
    std::size_t maxDepth = 32;         // arrays and objects inside each other
    std::size_t maxValues = 1u << 17;  // values of every kind, members' names excluded
};

struct ParseResult {
    std::optional<Value> value;
    std::string error;  // empty when value holds the document
    std::size_t errorOffset = 0;
};

// Reads one JSON text (white space around it allowed, nothing else).
[[nodiscard]] ParseResult Parse(std::string_view text, const Limits& limits = {});

}  // namespace zelvaro::json
