// Where the programs look for their pictures and keep Dat.dat, and their command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/fileio/paths.hpp"
#include "programs/cli.hpp"
#include "programs/folders.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;
using namespace orbiline;

namespace {

// Creates any missing parent folders and writes a one-byte file, enough for a picture to be found
// by its name.
void Touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// The first field is XDG_DATA_HOME and the second is the home folder, under which the per-user
// save folder is expected.
const folders::Environment kEnv{"", "/home/player"};

}  // namespace

TEST(Folders, BuiltInPlaceKeepsEverythingInTheProgramsFolder) {
    orbiline::testing::AssetFolder t;
    const fs::path bin = t.path() / "build";
    Touch(bin / "wind.gif");
    // Even with an installed layout around it, pictures beside the program win.
    Touch(t.path() / "share/games/orbiline/wind.gif");
    // Resolve takes the program's folder, the save-folder option and the environment.
    folders::Folders f = folders::Resolve(bin.string(), "", kEnv);
    EXPECT_FALSE(f.installed);
    EXPECT_EQ(f.data, bin.string());
    EXPECT_EQ(f.save, bin.string());
}

TEST(Folders, InstalledLayoutFindsPicturesRelativeAndSavesPerUser) {
    orbiline::testing::AssetFolder t;  // as unpacked with dpkg -x into any folder
    const fs::path games = t.path() / "usr/games";
    fs::create_directories(games);
    Touch(t.path() / "usr/share/games/orbiline/wind.gif");
    // The data folder is found relative to the program's folder and returned in canonical form,
    // while saves go under the user's home.
    folders::Folders f = folders::Resolve(games.string(), "", kEnv);
    EXPECT_TRUE(f.installed);
    EXPECT_EQ(f.data, fs::canonical(t.path() / "usr/share/games/orbiline").string());
    EXPECT_EQ(f.save, "/home/player/.local/share/orbiline");
}

TEST(Folders, UserSaveFolderFollowsXdgDataHomeOnlyWhenAbsolute) {
    struct Case {
        std::string xdg, home, want;
    };
    // An absolute XDG_DATA_HOME is used with its trailing slash dropped. A relative one falls back
    // to the home folder, and a trailing slash on home is not doubled.
    for (const Case& c : std::vector<Case>{
             {"", "/home/p", "/home/p/.local/share/orbiline"},
             {"/data/p/", "/home/p", "/data/p/orbiline"},
             {"relative/dir", "/home/p", "/home/p/.local/share/orbiline"},
             {"", "/home/p/", "/home/p/.local/share/orbiline"},
         }) {
        EXPECT_EQ(folders::UserSaveFolder({c.xdg, c.home}), c.want) << "XDG_DATA_HOME=" << c.xdg;
    }
}

TEST(Folders, SaveDirOptionWinsAndIsMadeAbsolute) {
    orbiline::testing::AssetFolder t;
    Touch(t.path() / "wind.gif");
    // An absolute option is used as given, minus its trailing slash.
    EXPECT_EQ(folders::Resolve(t.path().string(), "/srv/scores/", kEnv).save, "/srv/scores");
    const folders::Folders f = folders::Resolve(t.path().string(), "rel/x", kEnv);
    // A relative option is joined to the current folder, while the data folder still comes from
    // wind.gif beside the program.
    EXPECT_EQ(f.save, (fs::current_path() / "rel/x").string());
    EXPECT_EQ(f.data, t.path().string());
}

TEST(Paths, NamesAreSplitAndNormalisedByTheirTextAlone) {
    struct Case {
        const char* path;
        const char* parent;
        const char* base;
    };
    // "a" has an empty parent, doubled slashes collapse, a trailing slash leaves an empty base
    // name, and "/" is its own parent.
    for (const Case& c : {Case{"a/b/c.demo", "a/b", "c.demo"}, Case{"/a", "/", "a"}, Case{"a", "", "a"},
                          Case{"/x//y", "/x", "y"}, Case{"d/", "d", ""}, Case{"/", "/", ""}}) {
        EXPECT_EQ(fileio::ParentOf(c.path), c.parent) << c.path;
        EXPECT_EQ(fileio::BaseName(c.path), c.base) << c.path;
    }
    // "." and ".." are resolved by text alone, ".." at the root stays at the root, and a relative
    // path is joined to the current folder.
    EXPECT_EQ(fileio::AbsoluteNormal("/srv//scores/./x/../y/"), "/srv/scores/y");
    EXPECT_EQ(fileio::AbsoluteNormal("/.."), "/");
    EXPECT_EQ(fileio::AbsoluteNormal("rel/./x/.."), (fs::current_path() / "rel").string());
}

TEST(Paths, MakeDirectoriesMakesEveryMissingFolderAndRefusesAFileInTheWay) {
    orbiline::testing::AssetFolder t;
    const std::string deep = (t.path() / "a/b/c").string();
    EXPECT_TRUE(fileio::MakeDirectories(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    // An existing folder, with or without a trailing slash, counts as success.
    EXPECT_TRUE(fileio::MakeDirectories(deep + "/"));  // already there
    Touch(t.path() / "file");
    // errno is cleared first, so the ENOTDIR seen below comes from this call.
    errno = 0;
    EXPECT_FALSE(fileio::MakeDirectories((t.path() / "file").string()));
    EXPECT_EQ(errno, ENOTDIR);
    // A path below a file fails, and so does an empty path.
    EXPECT_FALSE(fileio::MakeDirectories((t.path() / "file/below").string()));
    EXPECT_FALSE(fileio::MakeDirectories(""));
}

TEST(CommandLine, ParsesOptionsOperandsAndErrors) {
    // The fields are the program name, the operand name, the description and the options. --dir
    // takes a DIR value and --fast takes none.
    const cli::Program p{
        "prog", "FILE", "does things", {{"--dir", "DIR", "a folder"}, {"--fast", "", "go fast"}}};
    auto parse = [&](std::vector<const char*> argv) {
        // Parse expects the program name as the first argument, as main receives it.
        argv.insert(argv.begin(), "prog");
        return cli::Parse(p, "9.9", static_cast<int>(argv.size()), argv.data());
    };
    // "--dir a" and "--dir=b" both give a value. Everything after "--" is an operand, even if it
    // looks like an option.
    auto ok = parse({"--dir", "a", "f1", "--fast", "--dir=b", "--", "--f2"});
    ASSERT_TRUE(ok.arguments);
    EXPECT_EQ(ok.arguments->Value("--dir"), "b");  // the last one counts
    EXPECT_TRUE(ok.arguments->Has("--fast"));
    EXPECT_EQ(ok.arguments->operands, (std::vector<std::string>{"f1", "--f2"}));

    struct Case {
        std::vector<const char*> argv;
        int status;
    };
    // Help and version exit 0 with output on stdout only. An unknown option, a missing or empty
    // value for --dir, a value given to --fast, or an unknown short option exits 2.
    for (const Case& c : std::vector<Case>{{{"--help"}, 0},
                                           {{"-h"}, 0},
                                           {{"--version"}, 0},
                                           {{"--nope"}, 2},
                                           {{"--dir"}, 2},
                                           {{"--dir="}, 2},
                                           {{"--fast=1"}, 2},
                                           {{"-x"}, 2}}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        auto r = parse(c.argv);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.arguments) << c.argv[0];
        EXPECT_EQ(r.exitStatus, c.status) << c.argv[0];
        if (c.status == 2) {
            EXPECT_TRUE(out.empty());
            // An error starts with the program name and repeats the usage line, all on stderr.
            EXPECT_EQ(err.rfind("prog: ", 0), 0u) << err;
            EXPECT_NE(err.find("usage: prog [OPTION]... FILE"), std::string::npos) << err;
        } else {
            EXPECT_TRUE(err.empty());
            EXPECT_FALSE(out.empty());
        }
    }
    // An empty operand name means no operands are accepted, so any stray word is an error with
    // status 2.
    const cli::Program noOperands{"game", "", "plays", {}};
    const char* argv[] = {"game", "stray"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cli::Parse(noOperands, "1", 2, argv).exitStatus, 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("unexpected argument \"stray\""),
              std::string::npos);
}
