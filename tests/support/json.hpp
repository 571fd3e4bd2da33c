// A tiny JSON reader for the replay traces: objects keep their keys in file order.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbiline::testing {

// A parsed JSON value: type tells which member holds it, and the others keep their defaults.
struct Json {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    bool b = false;
    double num = 0;
    // A Number keeps its digits as written as well as its double.
    std::string str;                                // String; also the number's text
    std::vector<Json> arr;                          // Array
    std::vector<std::pair<std::string, Json>> obj;  // Object, in file order

    // Throws for a non-array or an index past the end instead of reading out of range.
    const Json& operator[](size_t i) const {
        if (type != Array || i >= arr.size()) throw std::runtime_error("no element " + std::to_string(i));
        return arr[i];
    }
    // Linear search; with a duplicate key the first entry wins. Throws for a missing key or a
    // non-object.
    const Json& operator[](std::string_view key) const {
        if (type == Object)
            for (const auto& [k, v] : obj)
                if (k == key) return v;
        throw std::runtime_error("no key " + std::string(key));
    }
    // obj is filled only for objects, so any other type answers false.
    bool Has(std::string_view key) const {
        for (const auto& [k, v] : obj)
            if (k == key) return true;
        return false;
    }
    // Truncates toward zero: 2.9 gives 2, -2.9 gives -2.
    int64_t Int() const { return static_cast<int64_t>(num); }
    // Anything that is not an array reports obj.size(), which is 0 for scalars.
    size_t size() const { return type == Array ? arr.size() : obj.size(); }
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (const auto& kv : obj) out.push_back(kv.first);
        return out;
    }

    // The text must hold exactly one value with only whitespace after it: "1 2" throws.
    static Json Parse(std::string_view text) {
        size_t pos = 0;
        Json v = ParseValue(text, pos);
        SkipWs(text, pos);
        if (pos != text.size()) throw std::runtime_error("trailing characters in JSON");
        return v;
    }

private:
    static void SkipWs(std::string_view t, size_t& p) {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\r' || t[p] == '\t')) ++p;
    }
    static void Expect(std::string_view t, size_t& p, char c) {
        SkipWs(t, p);
        if (p >= t.size() || t[p] != c) throw std::runtime_error(std::string("JSON: expected ") + c);
        ++p;
    }
    static std::string ParseString(std::string_view t, size_t& p) {
        Expect(t, p, '"');
        std::string out;
        while (p < t.size() && t[p] != '"') {
            char c = t[p++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p >= t.size()) break;
            char e = t[p++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned code =
                        static_cast<unsigned>(std::stoul(std::string(t.substr(p, 4)), nullptr, 16));
                    p += 4;
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: out += e; break;
            }
        }
        // The loop ends on a closing quote or at the end of the text; a trailing lone backslash
        // also ends here.
        if (p >= t.size()) throw std::runtime_error("JSON: unterminated string");
        ++p;
        return out;
    }
    static Json ParseValue(std::string_view t, size_t& p) {
        SkipWs(t, p);
        if (p >= t.size()) throw std::runtime_error("JSON: unexpected end");
        Json v;
        char c = t[p];
        // Entries are appended in file order, duplicate keys included.
        if (c == '{') {
            v.type = Object;
            ++p;
            SkipWs(t, p);
            // Handled apart because the loop below always starts by reading a key.
            if (p < t.size() && t[p] == '}') {
                ++p;
                return v;
            }
            for (;;) {
                std::string key = ParseString(t, p);
                Expect(t, p, ':');
                Json item = ParseValue(t, p);
                v.obj.emplace_back(std::move(key), std::move(item));
                SkipWs(t, p);
                // After a trailing comma, as in {"a":1,}, ParseString meets '}' and throws.
                if (p < t.size() && t[p] == ',') {
                    ++p;
                    continue;
                }
                Expect(t, p, '}');
                return v;
            }
        }
        if (c == '[') {
            v.type = Array;
            ++p;
            SkipWs(t, p);
            if (p < t.size() && t[p] == ']') {
                ++p;
                return v;
            }
            for (;;) {
                v.arr.push_back(ParseValue(t, p));
                SkipWs(t, p);
                if (p < t.size() && t[p] == ',') {
                    ++p;
                    continue;
                }
                Expect(t, p, ']');
                return v;
            }
        }
        if (c == '"') {
            v.type = String;
            v.str = ParseString(t, p);
            return v;
        }
        if (t.substr(p, 4) == "true") {
            v.type = Bool;
            v.b = true;
            p += 4;
            return v;
        }
        if (t.substr(p, 5) == "false") {
            v.type = Bool;
            p += 5;
            return v;
        }
        // null keeps the default type Null.
        if (t.substr(p, 4) == "null") {
            p += 4;
            return v;
        }
        // Collects a run of digits, signs, dots and exponent letters, and strtod converts it:
        // "-1.5e3" gives -1500.
        size_t start = p;
        while (p < t.size() && (std::isdigit(static_cast<unsigned char>(t[p])) || t[p] == '-' ||
                                t[p] == '+' || t[p] == '.' || t[p] == 'e' || t[p] == 'E'))
            ++p;
        // Nothing that can begin a value was found here.
        if (p == start) throw std::runtime_error("JSON: unexpected character");
        v.type = Number;
        v.str = std::string(t.substr(start, p - start));
        v.num = std::strtod(v.str.c_str(), nullptr);
        return v;
    }
};

// One parsed record per line of a trace.
inline std::vector<Json> ParseTrace(std::string_view trace) {
    // Every line, the last included, must end in a newline; an empty trace gives no records, and
    // an empty line throws from Parse.
    std::vector<Json> out;
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t eol = trace.find('\n', pos);
        if (eol == std::string_view::npos) throw std::runtime_error("trace line without a newline");
        out.push_back(Json::Parse(trace.substr(pos, eol - pos)));
        pos = eol + 1;
    }
    return out;
}

}  // namespace orbiline::testing
