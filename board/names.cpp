/*
 * Checks names for the board and escapes text for HTML. valid_name decodes the name one code point
 * at a time with next_code_point and refuses it on the first invalid byte sequence, on a code
 * point that shown rejects, or once max_name_chars code points are exceeded. It also refuses a
 * name made only of spaces. html_escape stands apart and works byte by byte.
 */
#include "board/names.hpp"

#include <cstdint>

namespace board {
namespace {

// Next code point of valid UTF-8 (no overlong forms, no surrogates), or -1.
int32_t next_code_point(std::string_view text, size_t& at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    int extra;
    int32_t cp;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        extra = 1;
        cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        extra = 2;
        cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    // The last continuation byte sits at at + extra, so it must fall inside the text; a sequence
    // cut off at the end gives -1.
    if (at + extra >= text.size()) return -1;
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = byte(at + i);
        if ((c & 0xc0) != 0x80) return -1;
        // Each continuation byte adds six bits. For example, E2 82 AC gives 0x2, then 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (c & 0x3f);
    }
    static const int32_t least[] = {0, 0x80, 0x800, 0x10000};
    // least[extra] is the smallest value that needs that many bytes, so E0 80 80, which decodes to
    // 0, is refused as overlong. F4 90 80 80, which decodes to 0x110000, is refused as too large.
    if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
    at += extra + 1;
    return cp;
}

bool shown(int32_t cp) {
    // Refuses C0 controls, DEL and the C1 controls.
    if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return false;  // controls
    // Format characters (Cf) and the line and paragraph separators.
    static const int32_t refused[][2] = {{0x00ad, 0x00ad},
                                         {0x0600, 0x0605},
                                         {0x061c, 0x061c},
                                         {0x06dd, 0x06dd},
                                         {0x070f, 0x070f},
                                         {0x0890, 0x0891},
                                         {0x08e2, 0x08e2},
                                         {0x180e, 0x180e},
                                         {0x200b, 0x200f},
                                         {0x2028, 0x202e},
                                         {0x2060, 0x2064},
                                         {0x2066, 0x206f},
                                         {0xfeff, 0xfeff},
                                         {0xfff9, 0xfffb},
                                         {0x110bd, 0x110bd},
                                         {0x110cd, 0x110cd},
                                         {0x13430, 0x1343f},
                                         {0x1bca0, 0x1bca3},
                                         {0x1d173, 0x1d17a},
                                         {0xe0001, 0xe0001},
                                         {0xe0020, 0xe007f},
                                         // private use
                                         {0xe000, 0xf8ff},
                                         {0xf0000, 0x10ffff},
                                         // noncharacters in the BMP; the others end in FFFE or FFFF
                                         {0xfdd0, 0xfdef}};
    for (const auto& range : refused)
        if (cp >= range[0] && cp <= range[1]) return false;
    // Masking keeps the low 16 bits apart from the last one, which catches xFFFE and xFFFF in
    // every plane; for example, 0x1FFFF gives 0xFFFE.
    if ((cp & 0xfffe) == 0xfffe) return false;
    return true;
}

}  // namespace

bool valid_name(std::string_view name) {
    int count = 0;
    bool only_spaces = true;
    for (size_t at = 0; at < name.size();) {
        int32_t cp = next_code_point(name, at);
        // The count goes up only after the code point has passed both checks, and it counts code
        // points, not bytes.
        if (cp < 0 || !shown(cp) || ++count > max_name_chars) return false;
        // Ordinary, no-break and ideographic spaces all count as spaces.
        if (cp != ' ' && cp != 0x3000 && cp != 0xa0) only_spaces = false;
    }
    // An empty name never enters the loop, so its count of 0 refuses it.
    return count >= 1 && !only_spaces;
}

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Bytes of multibyte UTF-8 are all 0x80 or above, so they match no case and pass through
    // unchanged.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace board
