/*
 * Turns a GameState into the trace's JSON text and hashes that text. JsonOut appends numbers,
 * strings and keys to a caller's string. kStateFields lists each field's key and writer in order,
 * and WriteState, FieldText, FirstDifferingField, StateHash and FieldHash all walk that one table.
 * Because the hashes are taken over the written text, anything that changes a field's text (its
 * place in the table, which slots are kept, the number format) changes the hash of the same state.
 */
#include "app/replay/state.hpp"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <type_traits>

#include "game/fileio/hash.hpp"

namespace orbiline::replay {

// 24 bytes hold any int64_t, which is at most 19 digits and a sign. to_chars writes no terminator,
// so only [tmp, r.ptr) is appended.
void JsonOut::Int(int64_t v) {
    char tmp[24];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    buf_.append(tmp, r.ptr);
}

char* WriteReal17(char* first, double v) {
    // printf prints the exact value, as the C++ library's to_chars does, without bringing that
    // one's large tables into the game's program. The locale is "C" for this call only,
    // whatever the process's (a decimal comma would break the text).
#ifdef __GLIBC__
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    const locale_t was = uselocale(c);
    const int n = std::snprintf(first, 32, "%.17g", v);
    uselocale(was);
#else
    // The WebAssembly build's C library: nothing there changes the locale.
    const int n = std::snprintf(first, 32, "%.17g", v);
#endif
    // snprintf returns the length it wanted to write. A negative value (error) or a length of 32
    // or more (cut short) gives back `first` itself, so the caller appends nothing.
    return first + (n > 0 && n < 32 ? n : 0);
}

void JsonOut::Real(double v) {
    char tmp[32];
    buf_.append(tmp, WriteReal17(tmp, v));
}

void JsonOut::String(std::string_view s) {
    buf_ += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            buf_ += '\\';
            buf_ += static_cast<char>(c);
        } else if (c < 0x20) {
            char tmp[8];
            std::snprintf(tmp, sizeof tmp, "\\u%04x", c);
            buf_ += tmp;
        } else {
            buf_ += static_cast<char>(c);
        }
    }
    buf_ += '"';
}

// The name is written unescaped, so it must hold no quote or backslash.
void JsonOut::Key(const char* name) {
    buf_ += '"';
    buf_ += name;
    buf_ += "\":";
}

void JsonOut::Ints(std::initializer_list<int64_t> values) {
    buf_ += '[';
    bool first = true;
    for (int64_t v : values) {
        if (!first) buf_ += ',';
        first = false;
        Int(v);
    }
    buf_ += ']';
}

namespace {

// bool is tested first because Int would print it as 0 or 1. Every other type is widened to
// int64_t.
template <typename T>
void Value(JsonOut& o, T v) {
    if constexpr (std::is_same_v<T, bool>)
        o.Bool(v);
    else
        o.Int(v);
}

// [a,b,...] with booleans as true/false and everything else as integers.
template <typename... T>
void Tuple(JsonOut& o, T... values) {
    // The fold writes a comma before every value but the first, so Tuple(o, 3, true, -2) gives
    // [3,true,-2].
    o.Char('[');
    bool first = true;
    (((first ? void(first = false) : o.Char(',')), Value(o, values)), ...);
    o.Char(']');
}

// [item,...] over the slots in [0, count) that keep accepts; item writes slot i.
template <typename Keep, typename Item>
void Slots(JsonOut& o, int count, Keep keep, Item item) {
    o.Char('[');
    bool first = true;
    // Slots are visited in ascending order. item receives the slot index itself, not a running
    // count.
    for (int i = 0; i < count; ++i) {
        if (!keep(i)) continue;
        if (!first) o.Char(',');
        first = false;
        item(i);
    }
    o.Char(']');
}

// Live shots as [slot,X,Y,VX,VY].
void Shots(JsonOut& o, const SHOTDATA* shots, int count) {
    // Dead shots (FLAG false) are left out entirely, so their leftover coordinates never reach the
    // text or the hashes.
    Slots(
        o, count, [&](int i) { return shots[i].FLAG; },
        [&](int i) { Tuple(o, i, shots[i].X, shots[i].Y, shots[i].VX, shots[i].VY); });
}

// Each scalar entry is its name as a string plus a captureless lambda, which converts to the plain
// function pointer StateField holds.
#define ORBILINE_SCALAR(F)                                         \
    {                                                              \
#F, [](JsonOut & o, const GameState& s) { Value(o, s.F); } \
    }

// The order here is the key order of every state object and so part of every StateHash. Adding,
// removing or moving an entry changes the hash of the same state.
const StateField kStateFields[] = {
    ORBILINE_SCALAR(UPKEY),
    ORBILINE_SCALAR(DOWNKEY),
    ORBILINE_SCALAR(LEFTKEY),
    ORBILINE_SCALAR(RIGHTKEY),
    ORBILINE_SCALAR(ZKEY),
    ORBILINE_SCALAR(XREADY),
    ORBILINE_SCALAR(XKEY),
    ORBILINE_SCALAR(SHIELD),
    ORBILINE_SCALAR(OWNX),
    ORBILINE_SCALAR(OWNY),
    ORBILINE_SCALAR(OWNFLAG),
    ORBILINE_SCALAR(OWNBOMBFLAG),
    ORBILINE_SCALAR(OWNBOMBCOUNT),
    ORBILINE_SCALAR(GAMEOVERCOUNT),
    ORBILINE_SCALAR(GAMEOVERFLAG),
    ORBILINE_SCALAR(MUTEKI),
    ORBILINE_SCALAR(MUTEKICOUNT),
    ORBILINE_SCALAR(LIFE),
    // Live shots as [slot,X,Y,VX,VY].
    {"OWNTAMA",
     [](JsonOut& o, const GameState& s) {
         Slots(
             o, OWNTAMA_SLOTS, [&](int i) { return s.OWNTAMA[i].FLAG; },
             [&](int i) {
                 const OWNTAMADATA& t = s.OWNTAMA[i];
                 Tuple(o, i, t.X, t.Y, t.VX, t.VY);
             });
     }},
    ORBILINE_SCALAR(TAMAHIT),
    {"DUST",
     [](JsonOut& o, const GameState& s) {
         const DUSTDATA& d = s.DUST;
         Tuple(o, d.X, d.Y, d.VX, d.VY, d.ANIME, d.FLAG, d.HIT);
     }},
    // Live rings (every twelfth slot heads one) as [head,COUNT,R,centre X,centre Y].
    {"GLENTRA",
     [](JsonOut& o, const GameState& s) {
         // Only the 11 slots 0, 12, ..., 120 are tested. COUNT and R come from the head and the
         // centre from the slot after it, so k = 2 reads slot 24 and then slot 25.
         Slots(
             o, 11, [&](int k) { return s.GLENTRA[12 * k].FLAG; },
             [&](int k) {
                 const int h = 12 * k;
                 Tuple(o, h, s.GLENTRA[h].COUNT, s.GLENTRA[h].R, s.GLENTRA[h + 1].X, s.GLENTRA[h + 1].Y);
             });
     }},
    ORBILINE_SCALAR(RENSA),
    // Enemies alive or exploding.
    {"ENE",
     [](JsonOut& o, const GameState& s) {
         // An enemy is kept while either FLAG or BOMB is set, so one that is still exploding is
         // written.
         Slots(
             o, ENE_SLOTS, [&](int i) { return s.ENE[i].FLAG || s.ENE[i].BOMB; },
             [&](int i) {
                 const ENEDATA& e = s.ENE[i];
                 Tuple(o, i, e.X, e.Y, e.KIND, e.HP, e.COUNT, e.FLAG, e.BOMB, e.BOMBCOUNT, e.KILLTYPE);
             });
     }},
    {"BOSS",
     [](JsonOut& o, const GameState& s) {
         const BOSSDATA& b = s.BOSS;
         Tuple(o, b.X, b.Y, b.VX, b.VY, b.HP, b.DAMAGE, b.BOMB, b.FLAG, b.BOMBCOUNT1, b.BOMBCOUNT2,
               b.BOMBCOUNT3, b.PATTERN, b.COUNT, b.CLEARFLAG);
     }},
    ORBILINE_SCALAR(BOSSMODE),
    {"ENESHOT", [](JsonOut& o, const GameState& s) { Shots(o, s.ENESHOT, ENESHOT_SLOTS); }},
    {"BOSSTAMA", [](JsonOut& o, const GameState& s) { Shots(o, s.BOSSTAMA, BOSSTAMA_SLOTS); }},
    // Every star as [X,Y,SPEED].
    {"HAIKEI",
     [](JsonOut& o, const GameState& s) {
         // Every slot is kept and no slot number is written, so a star's position in the list is
         // its slot.
         Slots(
             o, HAIKEI_SLOTS, [](int) { return true; },
             [&](int i) { Tuple(o, s.HAIKEI[i].X, s.HAIKEI[i].Y, s.HAIKEI[i].SPEED); });
     }},
    ORBILINE_SCALAR(ENERGY),
    ORBILINE_SCALAR(HISCORE1),
    ORBILINE_SCALAR(HISCORE2),
    ORBILINE_SCALAR(HISCORE3),
    ORBILINE_SCALAR(SCORE),
    ORBILINE_SCALAR(ENDLESS),
    ORBILINE_SCALAR(OWNBOMBLOOP),
    ORBILINE_SCALAR(TAMAWAIT),
    ORBILINE_SCALAR(SPAWNCOUNT),
    ORBILINE_SCALAR(STAGECOUNT),
    ORBILINE_SCALAR(FLIP),
    ORBILINE_SCALAR(FLASHFLIP),
    ORBILINE_SCALAR(CYCLE3),
    ORBILINE_SCALAR(CYCLE4),
    ORBILINE_SCALAR(BOSSWAIT0),
    ORBILINE_SCALAR(BOSSWAIT1),
    ORBILINE_SCALAR(BOSSWAIT2),
    ORBILINE_SCALAR(DAMAGECOUNT),
    ORBILINE_SCALAR(TITLESTEP),
};

#undef ORBILINE_SCALAR

}  // namespace

std::span<const StateField> StateFields() { return kStateFields; }

// Writes each entry as "name":value, comma-separated with no spaces. This exact text is what
// StateHash hashes.
void WriteState(JsonOut& out, const GameState& s) {
    out.Char('{');
    bool first = true;
    for (const StateField& f : kStateFields) {
        if (!first) out.Char(',');
        first = false;
        out.Key(f.name);
        f.write(out, s);
    }
    out.Char('}');
}

std::string FieldText(const StateField& field, const GameState& s) {
    std::string text;
    JsonOut out(text);
    field.write(out, s);
    return text;
}

// Compares field by field through FieldText. Two states that differ only in members outside the
// table, or in slots the writers skip, count as equal.
const char* FirstDifferingField(const GameState& a, const GameState& b) {
    for (const StateField& f : kStateFields) {
        if (FieldText(f, a) != FieldText(f, b)) return f.name;
    }
    return nullptr;
}

// Builds the whole object in a local string, the same text as a trace record's state, and hashes
// it with fileio::Hash.
uint64_t StateHash(const GameState& s) {
    std::string text;
    JsonOut out(text);
    WriteState(out, s);
    return fileio::Hash().Bytes(text).Value();
}

uint32_t FieldHash(const StateField& field, const GameState& s) {
    const uint64_t h = fileio::Hash().Bytes(FieldText(field, s)).Value();
    // Folds the 64-bit value by XORing its two halves, so h = 0x0000000100000002 gives 0x00000003.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace orbiline::replay
