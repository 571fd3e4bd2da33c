// The one 64-bit digest the game uses (FNV-1a): of bytes, for the state hash in traces; of
// whole words, for the change digests and the font stamp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbiline::fileio {

class Hash {
public:
    Hash& Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * kPrime;
        return *this;
    }
    Hash& Bytes(std::string_view s) { return Bytes(s.data(), s.size()); }
    // One step per word (not per byte): cheaper, for digests that never leave the process.
    Hash& Word(uint64_t v) {
        h_ = (h_ ^ v) * kPrime;
        return *this;
    }
    uint64_t Value() const { return h_; }

private:
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace orbiline::fileio
