// libFuzzer target for the settings reader: any bytes are either refused as a whole or
// give settings that the written file reads back as.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    const orbiline::WindowSettings s = orbiline::ParseSettings(text, &ok);
    if (!ok) {
        if (!(s == orbiline::WindowSettings{})) std::abort();  // a refusal gives the defaults
        return 0;
    }
    if (s.scale < 0 || s.scale > 100) std::abort();
    bool again = false;
    if (!(orbiline::ParseSettings(orbiline::FormatSettings(s), &again) == s) || !again) std::abort();
    return 0;
}
