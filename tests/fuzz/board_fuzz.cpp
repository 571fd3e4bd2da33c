// What the board reads from a client before any replay: the name, the recording's ticket and
// frames, and (from its own child) the replay's answer.
#include "board/names.hpp"
#include "board/rate_limit.hpp"
#include "board/recording.hpp"
#include "board/service.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    if (board::valid_name(text)) {
        // 16 code points of at most 4 bytes, and never a byte that breaks a line or a page.
        if (text.empty() || text.size() > 64) std::abort();
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7f) std::abort();
    }
    std::string escaped = board::html_escape(text);
    if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();

    auto scan = board::scan_recording(text);
    if (!scan.ticket.empty() && (!scan.text || scan.ticket.size() != 32)) std::abort();
    if (scan.frames < -1) std::abort();

    if (auto answer = board::parse_answer(text)) {
        if (!answer->verified && answer->reason.empty()) std::abort();
    }
    board::Rate rate;
    if (board::parse_rate(text, rate) && (rate.burst < 1 || rate.every_ms < 0)) std::abort();
    return 0;
}
