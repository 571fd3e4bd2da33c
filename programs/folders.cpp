#include "programs/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace orbiline::folders {

namespace fs = std::filesystem;

namespace {

bool HasPictures(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / "wind.gif", ec);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

Environment FromProcess() {
    Environment env;
    if (const char* x = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = x;
    if (const char* h = std::getenv("HOME"); h && *h) {
        env.home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        env.home = pw->pw_dir;
    }
    return env;
}

std::string UserSaveFolder(const Environment& env) {
    if (!env.xdgDataHome.empty() && env.xdgDataHome[0] == '/')
        return WithoutTrailingSlash(env.xdgDataHome) + "/orbiline";
    return WithoutTrailingSlash(env.home.empty() ? std::string(".") : env.home) + "/.local/share/orbiline";
}

Folders Resolve(const std::string& exeFolder, const std::string& saveDir, const Environment& env) {
    Folders f;
    f.data = exeFolder;
    f.save = exeFolder;
    const fs::path installedData = fs::path(exeFolder) / kInstalledData;
    if (!HasPictures(exeFolder) && HasPictures(installedData)) {
        f.installed = true;
        f.data = fs::weakly_canonical(installedData).string();
        f.save = UserSaveFolder(env);
    }
    if (!saveDir.empty()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(saveDir, ec);
        f.save = WithoutTrailingSlash((ec ? fs::path(saveDir) : absolute.lexically_normal()).string());
    }
    return f;
}

}  // namespace orbiline::folders
