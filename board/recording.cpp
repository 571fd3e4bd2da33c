/*
 * Reads from a recording body the ticket id and the claimed frame count that the board needs
 * before replay. The body is first checked byte by byte; any control byte other than tab, CR or
 * LF, or DEL, ends the scan with text false and nothing else read. Then each line that is neither
 * empty nor starting with a digit is split into blank-separated words, with '#' starting a
 * comment. Only `ticket` and `frames` lines are kept.
 */
#include "board/recording.hpp"

#include <vector>

namespace board {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> words(std::string_view line) {
    // Everything from the first '#' on is ignored, even inside a word.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && is_blank(line[at])) ++at;
        size_t end = at;
        while (end < line.size() && !is_blank(line[end])) ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

bool lower_hex(std::string_view word, size_t length) {
    if (word.size() != length) return false;
    for (char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

RecordingScan scan_recording(std::string_view body) {
    RecordingScan scan;
    for (char c : body) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f) return scan;
    }
    scan.text = true;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find('\n', at);
        if (end == std::string_view::npos) end = body.size();
        std::string_view line = body.substr(at, end - at);
        at = end + 1;
        // Event lines start with a digit: the many of them are passed over at once.
        if (line.empty() || (line[0] >= '0' && line[0] <= '9')) continue;
        auto w = words(line);
        // Only the first ticket line whose id is exactly 32 lowercase hex digits counts; later
        // ones are passed over.
        if (w.size() >= 2 && w[0] == "ticket" && lower_hex(w[1], 32) && scan.ticket.empty()) {
            scan.ticket = std::string(w[1]);
        } else if (w.size() == 2 && w[0] == "frames") {
            int64_t n = 0;
            bool digits = !w[1].empty(), huge = false;
            for (char c : w[1]) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                // Once another digit could overflow, digits stop being added, so frames keeps the
                // value reached so far and frames_huge marks it; a later frames line overwrites
                // both.
                if (n > (INT64_MAX - 9) / 10)
                    huge = true;
                else
                    n = n * 10 + (c - '0');
            }
            if (digits) {
                scan.frames = n;
                scan.frames_huge = huge;
            }
        }
    }
    return scan;
}

}  // namespace board
