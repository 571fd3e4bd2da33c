#include "support/fixture.hpp"

#include <atomic>
#include <unistd.h>

namespace orbiline::testing {

AssetFolder::AssetFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("orbiline-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    for (const char* name : {"wind.gif", "title.gif", "title2.gif"})
        std::filesystem::copy_file(std::filesystem::path(ORBILINE_ASSETS_DIR) / name, path_ / name);
}

AssetFolder::~AssetFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

Game::Game(bool load, uint64_t seed) : display(folder.str(), seed), form(display) {
    if (load) form.Form_Load();
}

}  // namespace orbiline::testing
