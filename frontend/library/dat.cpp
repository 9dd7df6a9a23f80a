// The DAT reader: a lexer, a key/value tree of one top-level block at a
// time, the game records and their indexes, and the name keys.
#include "library/dat.h"

#include "host/paths.h"
#include "library/library.h"

#include <stdlib.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace cx {
namespace lib {

namespace {
// Named apart so that no other file compiled in the same unit meets these
// names.
namespace datsyntax {

// The C locale's white space; bytes above 127 never are.
bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class TokenKind { Word, Quoted, Open, Close, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // words and quoted strings only
};

struct Lexer {
    std::string_view text;
    size_t pos = 0;

    Token next()
    {
        while (pos < text.size() && isSpace((unsigned char)text[pos]))
            ++pos;
        Token token;
        if (pos >= text.size())
            return token;
        const char c = text[pos];
        if (c == '(' || c == ')') {
            token.kind = c == '(' ? TokenKind::Open : TokenKind::Close;
            ++pos;
            return token;
        }
        if (c == '"') {
            // No escapes; an unclosed string runs to the end of the text.
            const size_t begin = pos + 1;
            const size_t close = text.find('"', begin);
            const size_t end = close == std::string_view::npos ? text.size() : close;
            token.kind = TokenKind::Quoted;
            token.text.assign(text.substr(begin, end - begin));
            pos = close == std::string_view::npos ? text.size() : close + 1;
            return token;
        }
        const size_t begin = pos;
        while (pos < text.size()) {
            const char b = text[pos];
            if (b == '(' || b == ')' || isSpace((unsigned char)b))
                break;
            ++pos;
        }
        token.kind = TokenKind::Word;
        token.text.assign(text.substr(begin, pos - begin));
        return token;
    }
};

// One key with either a value or, for a block, its children.
struct Node {
    std::string key;
    std::string value;
    bool block = false;
    std::vector<Node> children;
};

// The deepest nesting below the top-level block: with it counted as level
// 1, nine levels are read and a tenth fails.
constexpr int kMaxDepth = 9;

// Reads a block's entries up to and including its ")"; the position is
// just past the "(". False on a syntax error or at the depth limit.
bool parseBody(Lexer &lexer, std::vector<Node> &out, int depth)
{
    if (depth == kMaxDepth)
        return false;
    for (;;) {
        Token key = lexer.next();
        if (key.kind == TokenKind::Close)
            return true;
        if (key.kind != TokenKind::Word && key.kind != TokenKind::Quoted)
            return false;
        Node node;
        node.key = std::move(key.text);
        Token value = lexer.next();
        if (value.kind == TokenKind::Open) {
            node.block = true;
            if (!parseBody(lexer, node.children, depth + 1))
                return false;
        } else if (value.kind == TokenKind::Word || value.kind == TokenKind::Quoted) {
            node.value = std::move(value.text);
        } else {
            return false;
        }
        out.push_back(std::move(node));
    }
}

// The first direct child with this key; with valueOnly, the first that is
// not a block.
const Node *firstChild(const std::vector<Node> &children, const char *key, bool valueOnly)
{
    for (const Node &child : children)
        if (child.key == key && !(valueOnly && child.block))
            return &child;
    return nullptr;
}

std::string childValue(const std::vector<Node> &children, const char *key)
{
    const Node *node = firstChild(children, key, true);
    return node ? node->value : std::string();
}

uint64_t decimalValue(const Node *node)
{
    return node ? (uint64_t)strtoull(node->value.c_str(), nullptr, 10) : 0;
}

// Hexadecimal into 32 bits; larger values (and wrapped negative ones) give
// FFFFFFFF.
uint32_t hexValue(const Node *node)
{
    if (!node)
        return 0;
    const unsigned long long value = strtoull(node->value.c_str(), nullptr, 16);
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)value;
}

DatGame readGame(const std::vector<Node> &children)
{
    DatGame game;
    game.name = childValue(children, "name");
    game.region = childValue(children, "region");
    game.serial = childValue(children, "serial");
    for (const Node &child : children) {
        if (!child.block || child.key != "rom")
            continue;
        DatRom rom;
        rom.name = childValue(child.children, "name");
        rom.size = decimalValue(firstChild(child.children, "size", false));
        rom.crc = hexValue(firstChild(child.children, "crc", false));
        if (game.serial.empty())
            game.serial = childValue(child.children, "serial");
        if (rom.size != 0 || rom.crc != 0)
            game.roms.push_back(std::move(rom));
    }
    return game;
}

}  // namespace datsyntax
}  // namespace

bool Dat::parse(std::string_view text)
{
    games.clear();
    crcIndex.clear();
    nameIndex.clear();
    looseIndex.clear();
    headers.clear();

    datsyntax::Lexer lexer{text};
    for (;;) {
        const datsyntax::Token word = lexer.next();
        if (word.kind != datsyntax::TokenKind::Word)
            break;
        if (lexer.next().kind != datsyntax::TokenKind::Open)
            break;
        // Only this block's tree exists; it goes before the next is read.
        std::vector<datsyntax::Node> body;
        if (!datsyntax::parseBody(lexer, body, 0))
            break;
        if (word.text == "clrmamepro" || word.text == "header") {
            for (datsyntax::Node &child : body)
                if (!child.block)
                    headers[child.key] = std::move(child.value);
        } else if (word.text == "game" || word.text == "machine" || word.text == "resource") {
            DatGame game = datsyntax::readGame(body);
            if (!game.name.empty())
                games.push_back(std::move(game));
        }
    }

    for (size_t i = 0; i < games.size(); ++i) {
        for (const DatRom &rom : games[i].roms)
            if (rom.crc != 0)
                crcIndex.emplace(rom.crc, i); // after its equals: file order
        nameIndex.emplace(nameKey(games[i].name), i);
        std::string loose = normalizeDiscName(games[i].name);
        if (!loose.empty())
            looseIndex[std::move(loose)].push_back(i);
    }
    return !games.empty();
}

bool Dat::load(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return false;
    return parse(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

const std::string &Dat::header(const std::string &key) const
{
    static const std::string kNone;
    const auto it = headers.find(key);
    return it == headers.end() ? kNone : it->second;
}

const DatGame *Dat::byCrc(uint32_t crc) const
{
    if (crc == 0)
        return nullptr;
    // The first of equal keys is the lowest game number.
    const auto it = crcIndex.lower_bound(crc);
    if (it == crcIndex.end() || it->first != crc)
        return nullptr;
    return &games[it->second];
}

const DatGame *Dat::byName(const std::string &name) const
{
    const std::string key = nameKey(name);
    if (key.empty())
        return nullptr;
    const auto it = nameIndex.find(key);
    return it == nameIndex.end() ? nullptr : &games[it->second];
}

const DatGame *Dat::byLooseName(const std::string &name, const std::string &alt, int *level) const
{
    const auto found = [&](size_t game, int kind) {
        if (level)
            *level = kind;
        return &games[game];
    };
    // An exact key with more than one game ends the search: guessing among
    // them would name the wrong game.
    const std::string a = normalizeDiscName(name);
    if (!a.empty()) {
        const auto it = looseIndex.find(a);
        if (it != looseIndex.end())
            return it->second.size() == 1 ? found(it->second[0], 1) : nullptr;
    }
    const std::string b = normalizeDiscName(alt);
    if (!b.empty()) {
        const auto it = looseIndex.find(b);
        if (it != looseIndex.end())
            return it->second.size() == 1 ? found(it->second[0], 2) : nullptr;
    }
    if (a.size() < 4)
        return nullptr;
    // Only the keys that share the prefix are walked, and at most two.
    const std::string prefix = a + " ";
    auto it = looseIndex.lower_bound(prefix);
    if (it == looseIndex.end() || it->first.compare(0, prefix.size(), prefix) != 0)
        return nullptr;
    const auto second = std::next(it);
    if (second != looseIndex.end() && second->first.compare(0, prefix.size(), prefix) == 0)
        return nullptr;
    return it->second.size() == 1 ? found(it->second[0], 3) : nullptr;
}

std::string nameKey(const std::string &name)
{
    std::string t = lowerStr(trimStr(name));
    // Trailing "(Track n)" groups go, any number of them; the first trailing
    // group of another kind stops the cutting.
    for (;;) {
        size_t end = t.size();
        while (end > 0 && datsyntax::isSpace((unsigned char)t[end - 1]))
            --end;
        if (end == 0 || t[end - 1] != ')')
            break;
        const size_t open = t.rfind('(', end - 1);
        if (open == std::string::npos)
            break;
        const std::string inner = trimStr(t.substr(open + 1, end - 1 - (open + 1)));
        if (inner.compare(0, 5, "track") != 0)
            break;
        t.resize(open);
    }
    std::string key;
    for (const char c : t)
        if (datsyntax::isAlnum((unsigned char)c))
            key += c;
    return key;
}

std::string normalizeDiscName(const std::string &name)
{
    std::string key;
    bool separated = false;
    size_t i = 0;
    const size_t n = name.size();
    while (i < n) {
        const char c = name[i];
        if (c == '(' || c == '[') {
            // Skipped to the matching bracket of the same kind; an unclosed
            // group runs to the end.
            const char close = c == '(' ? ')' : ']';
            size_t depth = 1;
            for (++i; i < n && depth > 0; ++i) {
                if (name[i] == c)
                    ++depth;
                else if (name[i] == close)
                    --depth;
            }
            separated = true;
            continue;
        }
        ++i;
        if (c == '\'' || c == '`')
            continue;
        if (!datsyntax::isAlnum((unsigned char)c)) {
            separated = true;
            continue;
        }
        if (separated && !key.empty())
            key += ' ';
        separated = false;
        key += (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    return key;
}

bool hasWord(const std::string &text, const std::string &word)
{
    return text.find(word) != std::string::npos;
}

std::string urlEncode(const std::string &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char b = (unsigned char)c;
        if (datsyntax::isAlnum(b) || b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

}  // namespace lib
}  // namespace cx
