// Where the programs find their pictures and keep the high scores. Run where it was
// built, a program keeps both in its own folder. Installed (the program in PREFIX/games,
// its pictures in PREFIX/share/games/orbiline, as the package and `cmake --install` lay
// them out), the scores go to the player's data folder. Decided here only.
#pragma once
#include <string>

#include "game/fileio/program_folder.hpp"

namespace orbiline::folders {

// The pictures' folder, relative to where the program stands; used by the installed
// layout too when it is unpacked anywhere.
inline constexpr const char* kInstalledData = "../share/games/orbiline";

struct Environment {
    std::string xdgDataHome;  // $XDG_DATA_HOME, "" when unset
    std::string home;         // $HOME, or the account's home folder
};
Environment FromProcess();

struct Folders {
    std::string data;  // pictures
    std::string save;  // Dat.dat
    bool installed = false;
};

// `exeFolder` is the folder of the running program; `saveDir` the --save-dir value
// (empty when not given), which always wins.
Folders Resolve(const std::string& exeFolder, const std::string& saveDir, const Environment& env);

// The per-user folder: $XDG_DATA_HOME/orbiline when that is an absolute path, else
// $HOME/.local/share/orbiline.
std::string UserSaveFolder(const Environment& env);

// The running program's folder (from /proc/self/exe), "." if unknown.
using fileio::ExecutableFolder;

}  // namespace orbiline::folders
