// The game state as the trace writes it: JSON text, field by field, and hashes of it
// (the state checks of recorded demos). No display, no window: the game links it too.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "game/core/gamestate.hpp"

namespace orbiline::replay {

// Appends JSON values to a string, in the exact text the trace uses.
// `v` as printf's "%.17g" would write it in the C locale: 17 significant digits, which read
// back to the same double. Returns the end of the text written into [first, first + 32).
char* WriteReal17(char* first, double v);

class JsonOut {
public:
    explicit JsonOut(std::string& buf) : buf_(buf) {}
    void Raw(std::string_view s) { buf_ += s; }
    void Char(char c) { buf_ += c; }
    void Int(int64_t v);
    void Real(double v);  // shortest text that reads back to the same double (17 digits)
    void Bool(bool v) { buf_ += v ? "true" : "false"; }
    void String(std::string_view s);
    void Key(const char* name);                        // "name":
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

// 32-bit digest (folded FNV-1a) of one field's text: lets a check name the field that differs.
uint32_t FieldHash(const StateField& field, const GameState& s);

// The state object "{...}" alone.
void WriteState(JsonOut& out, const GameState& s);

}  // namespace orbiline::replay
