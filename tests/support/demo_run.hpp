// Replaying a committed demo in-process, with the high-score file it starts from, and
// reading what it left behind.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/replay/replay.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"
#include "support/json.hpp"

namespace orbiline::testing {

struct DemoRun {
    std::vector<Json> records;
    std::string datDat;  // the high-score file the run left behind
    const Json& End() const { return records.back(); }
    // The first frame record for which pred holds, or null.
    template <class Pred>
    const Json* First(Pred pred) const {
        for (const Json& r : records)
            if (r["t"].str == "frame" && pred(r)) return &r;
        return nullptr;
    }
    const Json& Control(const char* name) const { return End()["controls"][name]; }
};

// Replays tests/demos/NAME.demo in a fresh folder holding NAME.Dat.dat as Dat.dat.
inline DemoRun ReplayDemo(const std::string& name) {
    const std::string dir = std::string(ORBILINE_TESTS_DIR) + "/demos/";
    AssetFolder folder;
    std::filesystem::copy_file(dir + name + ".Dat.dat", folder.path() / "Dat.dat");
    replay::Options options;
    options.folder = folder.str();
    DemoRun run;
    run.records = ParseTrace(replay::PlayToString(replay::LoadDemo(dir + name + ".demo"), options));
    run.datDat = ReadBytes(folder.path() / "Dat.dat");
    return run;
}

inline std::vector<std::string> Strings(const Json& arr) {
    std::vector<std::string> out;
    for (const Json& v : arr.arr) out.push_back(v.str);
    return out;
}

}  // namespace orbiline::testing
