// Demo files: scripted keys, random numbers and a frame limit for the replay tool.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orbiline::replay {

struct DemoEvent {
    enum Kind : uint8_t { Down, Up, Close };
    int64_t frame;  // 0: on the title
    Kind kind;
    int key;        // virtual-key code (Down, Up)
    int line;       // in the demo file
};

struct Demo {
    uint64_t seed = 0;
    std::vector<double> rands;     // the scripted queue, in file order
    int64_t frames = 100000;       // frame limit
    std::vector<DemoEvent> events; // in file order, frames never decreasing
};

// A demo that cannot be replayed; names the file and the line (0: the file as a whole).
struct DemoError : std::runtime_error {
    DemoError(const std::string& file, int line, const std::string& message);
    std::string file;
    int line;
};

Demo ParseDemo(std::string_view text, const std::string& fileName);
// Reads and parses a demo file; an unreadable file is a DemoError too.
Demo LoadDemo(const std::string& path);

}  // namespace orbiline::replay
