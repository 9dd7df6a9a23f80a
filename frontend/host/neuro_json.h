// The program's one JSON type: a plain value with a parser that names the
// byte offset of the first error, and a compact writer. Text is bytes: strings
// are UTF-8 by convention, but nothing here validates UTF-8. The Neuro agent's
// messages were its first users, hence the namespace; the content-server
// client, the cheat store and the update check use it as well.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cx::neuro {

// Every value carries all six fields whatever its kind; the fields that do
// not belong to the kind stay empty or zero. Callers read them directly.
struct Json {
    static constexpr uint32_t kNullType = 0;
    static constexpr uint32_t kBoolType = 1;
    static constexpr uint32_t kNumberType = 2;
    static constexpr uint32_t kStringType = 3;
    static constexpr uint32_t kArrayType = 4;
    static constexpr uint32_t kObjectType = 5;

    uint32_t type = kNullType;
    bool boolValue = false;
    double numberValue = 0;
    std::string stringValue;
    std::vector<Json> items;
    // Unique keys in plain byte order (a prefix sorts first); insertion
    // order is not kept.
    std::map<std::string, Json> members;

    Json() = default;
    Json(const Json &other) = default;
    Json &operator=(const Json &other) = default;
    // A moved-from value is null again, not a kind with emptied fields.
    Json(Json &&other) noexcept;
    Json &operator=(Json &&other) noexcept;
    ~Json() = default;

    static Json boolean(bool value);
    static Json number(double value);
    static Json string(const std::string &value);
    static Json array();
    static Json object();

    // The member with this key of an object; a shared null for an absent
    // member and for any value that is not an object. Never inserts.
    const Json &operator[](const std::string &key) const;
    // Inserts or replaces a member of an object; on any other kind does
    // nothing and the value is dropped.
    Json &set(const std::string &key, Json value);
    // Appends to an array; on any other kind does nothing.
    Json &push(Json value);

    // Compact text: no whitespace, members in key order, NaN and infinities
    // as null.
    std::string dump() const;

    // Parses the whole text as one value. On success replaces out and leaves
    // error as it was; on failure leaves out untouched and sets error to the
    // reason and " at byte " with the offset. Never throws for bad input.
    static bool parse(const std::string &text, Json &out, std::string &error);
};

// The JSON string literal of the bytes, quotes included. Control bytes are
// escaped; "/" and bytes from 0x7F up are copied unchanged.
std::string jsonQuote(const std::string &text);

// The recursive-descent parser behind Json::parse; lives for one parse.
struct JsonParser {
    // Values nested deeper than this are refused, which also bounds the
    // recursion whatever the input.
    static constexpr int kMaxDepth = 32;

    const std::string &text;
    uint64_t pos = 0;
    std::string error;

    explicit JsonParser(const std::string &input) : text(input) {}

    bool value(Json &out, int depth);
    bool object(Json &out, int depth);
    bool array(Json &out, int depth);
    bool string(std::string &out);

    void skipWhitespace();
    bool atEnd() const { return pos >= text.size(); }

private:
    bool literal(Json &out);
    bool number(Json &out);
    bool unit(uint32_t &out);
    bool fail(const char *reason);
};

}  // namespace cx::neuro
