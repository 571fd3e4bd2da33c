// Line breaking for message boxes whose toolkit lays out only the lines it is given.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/compose/compose.hpp"

namespace orbiline::media {

namespace {
// A UTF-8 character starting at text[i]: its length in bytes and width in columns (an ASCII
// character one, anything else, the Japanese captions included, two).
struct Glyph {
    size_t bytes;
    int columns;
};
Glyph At(const std::string& text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > text.size()) n = text.size() - i;
    return {n, c < 0x80 ? 1 : 2};
}

int Width(const std::string& s) {
    int w = 0;
    for (size_t i = 0; i < s.size();) {
        const Glyph g = At(s, i);
        w += g.columns;
        i += g.bytes;
    }
    return w;
}

// Greedy filling of one line-end-free paragraph with words, each split after its '/'s.
void WrapParagraph(const std::string& para, int columns, std::string& out) {
    int width = 0;  // of the line being filled
    size_t pos = 0;
    while (pos <= para.size()) {
        size_t end = para.find(' ', pos);
        if (end == std::string::npos) end = para.size();
        const std::string word = para.substr(pos, end - pos);
        bool firstChunk = true;
        for (size_t c = 0; c < word.size() || (word.empty() && firstChunk);) {
            size_t slash = word.find('/', c);
            size_t chunkEnd = slash == std::string::npos ? word.size() : slash + 1;
            std::string chunk = word.substr(c, chunkEnd - c);
            c = chunkEnd;
            const int space = firstChunk && width > 0 ? 1 : 0;
            const int w = Width(chunk);
            if (width + space + w <= columns) {
                if (space) out += ' ';
                out += chunk;
                width += space + w;
            } else {
                if (width > 0) out += '\n';
                width = 0;
                // A piece longer than a whole line is cut between characters.
                for (size_t i = 0; i < chunk.size();) {
                    const Glyph g = At(chunk, i);
                    if (width + g.columns > columns && width > 0) {
                        out += '\n';
                        width = 0;
                    }
                    out.append(chunk, i, g.bytes);
                    width += g.columns;
                    i += g.bytes;
                }
            }
            firstChunk = false;
            if (word.empty()) break;
        }
        pos = end + 1;
    }
}
}  // namespace

std::string WrapLines(const std::string& text, int columns) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t end = text.find('\n', pos);
        WrapParagraph(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos), columns,
                      out);
        if (end == std::string::npos) return out;
        out += '\n';
        pos = end + 1;
    }
}

void ElideMiddle(std::vector<std::string>& lines, size_t room) {
    room = std::max<size_t>(room, 1);
    if (lines.size() <= room) return;
    const size_t head = room / 2, tail = room - 1 - head;
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head));
    kept.push_back("...");
    kept.insert(kept.end(), lines.end() - static_cast<std::ptrdiff_t>(tail), lines.end());
    lines = std::move(kept);
}

}  // namespace orbiline::media
