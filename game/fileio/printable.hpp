// Words of a file quoted in a message: a control byte, which a terminal would act on or
// (a NUL) would cut the line short, is shown escaped (\x1b); other bytes (UTF-8) as they are.
#pragma once
#include <string>
#include <string_view>

namespace orbiline::fileio {

inline std::string Printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace orbiline::fileio
