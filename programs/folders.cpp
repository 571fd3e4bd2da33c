/*
 * Decides where pictures and high scores live. Resolve keeps both in the program's folder unless
 * that folder lacks wind.gif and the installed data folder has it. In that case the data path is
 * the resolved installed folder and saves go to the per-user folder from FromProcess's
 * environment. A non-empty saveDir replaces the save folder in either case.
 */
#include "programs/folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "game/fileio/paths.hpp"

namespace orbiline::folders {

namespace {

// Having wind.gif is the test for a picture folder.
bool HasPictures(const std::string& folder) { return fileio::IsRegularFile(folder + "/wind.gif"); }

// Stops at one character, so "/" stays the root.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

Environment FromProcess() {
    Environment env;
    if (const char* x = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = x;
    // An empty HOME counts as unset, and the password database is asked instead.
    if (const char* h = std::getenv("HOME"); h && *h) {
        env.home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        env.home = pw->pw_dir;
    }
    return env;
}

std::string UserSaveFolder(const Environment& env) {
    // With no home found, the base is taken relative to ".".
    return fileio::XdgBase(env.xdgDataHome, env.home.empty() ? std::string(".") : env.home, ".local/share") +
           "/orbiline";
}

Folders Resolve(const std::string& exeFolder, const std::string& saveDir, const Environment& env) {
    Folders f;
    f.data = exeFolder;
    f.save = exeFolder;
    const std::string installedData = exeFolder + "/" + kInstalledData;
    if (!HasPictures(exeFolder) && HasPictures(installedData)) {
        f.installed = true;
        char real[PATH_MAX];
        // realpath removes the "..". If it fails, the unresolved path is kept.
        f.data = ::realpath(installedData.c_str(), real) ? std::string(real) : installedData;
        f.save = UserSaveFolder(env);
    }
    if (!saveDir.empty()) f.save = WithoutTrailingSlash(fileio::AbsoluteNormal(saveDir));
    return f;
}

}  // namespace orbiline::folders
