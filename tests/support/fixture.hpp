// A started game on the headless display, in a private copy of the asset folder.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/core/form1.hpp"
#include "platform/headless/headless_display.hpp"

namespace orbiline::testing {

// A fresh temporary folder holding copies of the committed pictures; removed on destruction.
class AssetFolder {
public:
    AssetFolder();
    ~AssetFolder();
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Game with SYOKI already run (unless told not to).
struct Game {
    explicit Game(bool load = true, uint64_t seed = 1);
    // Declared before the form, so that they outlive it.
    std::vector<DrawCall> draws;
    std::vector<HitCall> hits;
    std::vector<double> rands;  // every random value drawn, in order
    AssetFolder folder;
    HeadlessDisplay display;
    Form1 form;
    GameState& gs() { return form.gs; }

    // Every drawing call from now on lands in `draws`, which starts empty.
    std::vector<DrawCall>& RecordDraws() {
        draws.clear();
        form.drawLog = &draws;
        return draws;
    }
    // The random values drawn since the last call (since start-up at first).
    std::vector<double> TakeRandLog() {
        std::vector<double> out;
        out.swap(rands);
        return out;
    }
    // Every HITHIT call from now on lands in `hits`, which starts empty.
    std::vector<HitCall>& RecordHits() {
        hits.clear();
        form.hitLog = &hits;
        return hits;
    }
};

// Runs `body` in a child process as the unprivileged user nobody (the tests run as root, whom
// permission bits do not stop) and returns what it returned, or "<child failed>".
std::string RunAsNobody(const std::function<std::string()>& body);
// Runs `body` in a child process; what it wrote to stderr and how it ended. `status` is the
// exit status, or -1 when the child was ended by a signal (an abort among them).
struct ChildRun {
    int status = -1;
    std::string err;
};
ChildRun RunInChild(const std::function<void()>& body);

// Gives `path` to nobody, so that a child of RunAsNobody can write there.
void GiveToNobody(const std::filesystem::path& path);

}  // namespace orbiline::testing
