// The trace: one JSON line per record (start, frame, handover, end) with the random
// numbers drawn, the draws made, the message boxes shown, the controls and the state.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replay.hpp"
#include "shell/form1.hpp"

namespace orbiline {
class HeadlessDisplay;
}

namespace orbiline::replay {

// Appends JSON values to a string, in the exact text the trace uses.
class JsonOut {
public:
    explicit JsonOut(std::string& buf) : buf_(buf) {}
    void Raw(std::string_view s) { buf_ += s; }
    void Char(char c) { buf_ += c; }
    void Int(int64_t v);
    void Real(double v);  // shortest text that reads back to the same double (17 digits)
    void Bool(bool v) { buf_ += v ? "true" : "false"; }
    void String(std::string_view s);
    void Key(const char* name);  // "name":
    void Ints(std::initializer_list<int64_t> values);  // [a,b,...]

private:
    std::string& buf_;
};

// One entry of the state object: its key and how its value is written.
struct StateField {
    const char* name;
    void (*write)(JsonOut& out, const GameState& s);
};

// Every field of the state object, in the order the trace writes them.
std::span<const StateField> StateFields();

// The value of one field as the trace writes it.
std::string FieldText(const StateField& field, const GameState& s);
// The first field (in trace order) whose written value differs; null when none does.
const char* FirstDifferingField(const GameState& a, const GameState& b);
// 64-bit FNV-1a of the state object as the trace writes it ("{...}").
uint64_t StateHash(const GameState& s);

class TraceWriter {
public:
    explicit TraceWriter(const TraceSink& sink);

    // Writes one record and clears the logs it reports (random numbers, draws, message boxes).
    void Record(const char* type, int64_t n, const char* extraKey, const char* extraValue,
                HeadlessDisplay& display, const Form1& form, std::vector<DrawCall>& draws);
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

// The state object "{...}" alone.
void WriteState(JsonOut& out, const GameState& s);

}  // namespace orbiline::replay
