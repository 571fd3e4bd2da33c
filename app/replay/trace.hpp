// The trace: one JSON line per record (start, frame, handover, end) with the random
// numbers drawn, the draws made, the message boxes shown, the controls and the state.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay/replay.hpp"
#include "app/replay/state.hpp"
#include "game/core/form1.hpp"

namespace orbiline {
class HeadlessDisplay;
}

namespace orbiline::replay {

class TraceWriter {
public:
    explicit TraceWriter(const TraceSink& sink);

    // Writes one record and clears the logs it reports (random numbers, draws, message boxes).
    void Record(const char* type, int64_t n, const char* extraKey, const char* extraValue,
                HeadlessDisplay& display, const Form1& form, std::vector<double>& rands,
                std::vector<DrawCall>& draws);
    // Hands everything written so far to the sink.
    void Flush();

private:
    static constexpr size_t kFlushAt = 1 << 20;

    void Draw(const DrawCall& d);
    void Controls(const Form1& f);

    const TraceSink& sink_;
    std::string buf_;
    JsonOut out_{buf_};
};

}  // namespace orbiline::replay
