// libFuzzer target for the demo parser: any bytes must either be refused with a
// DemoError naming a line, or give a demo the replay can run as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/replay/demo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    orbiline::replay::Demo demo;
    try {
        demo = orbiline::replay::ParseDemo(text, "fuzz.demo");
    } catch (const orbiline::replay::DemoError& e) {
        if (e.file != "fuzz.demo" || e.line < 1) std::abort();
        return 0;
    }
    for (double r : demo.rands)
        if (!(r >= 0 && r < 1)) std::abort();
    if (demo.frames < 0) std::abort();
    // A ticket reads back from the line it is written as; its seed is the only one.
    if (demo.ranked) {
        const std::string line = orbiline::replay::TicketLine(*demo.ranked) + "\n";
        const orbiline::replay::Demo again = orbiline::replay::ParseDemo(line, "again.demo");
        if (!again.ranked || !(*again.ranked == *demo.ranked) || demo.seed != 0) std::abort();
    }
    int64_t last = 0;
    for (const auto& ev : demo.events) {
        if (ev.frame < last || ev.line < 1) std::abort();
        if (ev.kind != orbiline::replay::DemoEvent::Close && (ev.key < 0 || ev.key > 255)) std::abort();
        last = ev.frame;
    }
    return 0;
}
