// The remembered font choice's text, apart from fontconfig so that it can be fuzzed alone.
#include <cstdlib>
#include <vector>

#include "platform/fonts/font_choice.hpp"

namespace orbiline::media {

namespace {

// Reads a line of the form key, index, file, separated by single spaces: "caption 2 /a.ttc" gives
// index 2 and file "/a.ttc". The file is the rest of the line, spaces included.
bool ParseFace(const std::string& line, const char* key, FontFace* face) {
    const std::string prefix = std::string(key) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t space = line.find(' ', prefix.size());
    // No second space, an empty index (two spaces in a row) or an empty file name all fail.
    if (space == std::string::npos || space == prefix.size() || space + 1 >= line.size()) return false;
    const std::string index = line.substr(prefix.size(), space - prefix.size());
    // At most four digits keep atoi well inside int's range.
    if (index.size() > 4 || index.find_first_not_of("0123456789") != std::string::npos) return false;
    face->index = std::atoi(index.c_str());
    face->file = line.substr(space + 1);
    // A path fontconfig gave: absolute, and nothing a C string would cut short.
    return face->file[0] == '/' && face->file.find('\0') == std::string::npos;
}

}  // namespace

std::string FormatFontChoice(const CaptionFaces& faces, const std::string& stamp) {
    return "orbiline-fonts 1\nstamp " + stamp + "\ncaption " + std::to_string(faces.caption.index) + " " +
           faces.caption.file + "\nnumber " + std::to_string(faces.number.index) + " " + faces.number.file +
           "\n";
}

bool ParseFontChoice(const std::string& text, CaptionFaces* faces, std::string* stamp) {
    std::vector<std::string> lines;
    // Every line must end in a newline, and a fifth line fails before it is stored; empty text
    // yields no lines and fails below.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // cut short
        if (lines.size() == 4) return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() != 4 || lines[0] != "orbiline-fonts 1" || lines[1].compare(0, 6, "stamp ") != 0)
        return false;
    *stamp = lines[1].substr(6);
    // The stamp, and the caption face when the number line fails, are written even when false is
    // returned.
    return ParseFace(lines[2], "caption", &faces->caption) && ParseFace(lines[3], "number", &faces->number);
}

}  // namespace orbiline::media
