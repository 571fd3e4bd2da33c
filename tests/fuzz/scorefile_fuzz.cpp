// libFuzzer target for the high-score file parser: any bytes must either be refused or
// give a table whose written form reads back as the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/scores/scorefile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<orbiline::ScoreTable> table = orbiline::ParseScoreFile(text);
    if (!table) return 0;
    std::string written = orbiline::FormatScoreFile(*table);
    if (orbiline::ParseScoreFile(written) != table) std::abort();
    // The table is read from the front: whatever follows a complete file is never needed.
    std::string longer = written + std::string(text);
    if (orbiline::ParseScoreFile(longer) != table) std::abort();
    return 0;
}
