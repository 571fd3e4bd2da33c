// The caption faces remembered between runs: used while nothing fontconfig reads has
// changed, asked again otherwise, and never trusted when damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/fonts/font_choice.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;
using namespace orbiline;

namespace {

// HOME and the XDG folders inside a scratch folder, two face files in it, and a lookup
// that counts how often fontconfig would have been asked.
class FontChoice : public ::testing::Test {
protected:
    // Each of the five variables is saved before it is touched so that TearDown can put it back.
    // HOME and the XDG cache and config folders are pointed into the scratch folder. XDG_DATA_HOME
    // and FONTCONFIG_FILE are unset, so only paths under HOME are in play.
    void SetUp() override {
        for (const char* v :
             {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "FONTCONFIG_FILE"}) {
            const char* old = std::getenv(v);
            // A nullopt marks a variable that was unset, so TearDown unsets it again instead of
            // setting it to an empty string.
            saved_.push_back({v, old ? std::optional<std::string>(old) : std::nullopt});
        }
        setenv("HOME", t_.str().c_str(), 1);
        setenv("XDG_CACHE_HOME", (t_.path() / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (t_.path() / "config").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("FONTCONFIG_FILE");
        fs::create_directories(t_.path() / "fonts");
        std::ofstream(caption_) << "caption face";
        std::ofstream(number_) << "number face";
        // This is read only after the environment is set, because the default path follows
        // XDG_CACHE_HOME.
        file_ = media::DefaultFontChoiceFile();
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Each call to the lookup adds one to lookups_ and returns found_. A Choose that leaves
    // lookups_ unchanged therefore took its faces from the remembered file.
    media::CaptionFaces Choose() {
        return media::ChooseCaptionFaces(file_, [&] {
            ++lookups_;
            return found_;
        });
    }

    orbiline::testing::AssetFolder t_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
    std::string caption_ = (t_.path() / "fonts/p.ttf").string(),
                number_ = (t_.path() / "fonts/m.ttf").string();
    // The number face has index 1, so a stored index other than zero must survive the round trip
    // through the file.
    media::CaptionFaces found_{{caption_, 0}, {number_, 1}};
    std::string file_;
    int lookups_ = 0;
};

}  // namespace

TEST_F(FontChoice, RemembersTheLookupAndUsesItWhileNothingChanged) {
    // With XDG_CACHE_HOME set to t_/cache, the expected path is cache/orbiline/fonts.
    EXPECT_EQ(file_, (t_.path() / "cache/orbiline/fonts").string());
    media::CaptionFaces first = Choose();
    EXPECT_EQ(lookups_, 1);
    ASSERT_TRUE(fs::is_regular_file(file_));
    media::CaptionFaces again = Choose();
    EXPECT_EQ(lookups_, 1);
    EXPECT_EQ(again.caption.file, caption_);
    EXPECT_EQ(again.number.file, number_);
    EXPECT_EQ(again.number.index, 1);
    EXPECT_EQ(first.caption.file, again.caption.file);
}

TEST_F(FontChoice, AsksAgainWhenAFaceOrTheFontSetUpChanges) {
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"a face file replaced", [&] { std::ofstream(caption_) << "another caption face, longer"; }},
        {"a face file removed", [&] { fs::remove(number_); }},
        {"the user's fontconfig settings written",
         [&] {
             fs::create_directories(t_.path() / "config/fontconfig");
             std::ofstream(t_.path() / "config/fontconfig/fonts.conf") << "<fontconfig/>";
         }},
        {"a font folder of the user's made",
         [&] { fs::create_directories(t_.path() / ".local/share/fonts"); }},
        {"fontconfig's user cache made", [&] { fs::create_directories(t_.path() / "cache/fontconfig"); }},
    };
    // Every case starts from the same setup: the original face bytes, and no user config, font
    // folder or fontconfig cache. The first Choose writes the choice for that setup, and the
    // second must use it without asking.
    for (const Change& c : changes) {
        // Writing the original bytes back undoes the previous case's replaced or removed face.
        std::ofstream(caption_) << "caption face";
        std::ofstream(number_) << "number face";
        fs::remove_all(t_.path() / "config");
        fs::remove_all(t_.path() / ".local");
        fs::remove_all(t_.path() / "cache/fontconfig");
        // This call may ask, since the previous case's change was just undone, and it remembers
        // the choice again.
        Choose();
        lookups_ = 0;
        Choose();
        ASSERT_EQ(lookups_, 0) << c.what;
        c.make();
        Choose();
        EXPECT_EQ(lookups_, 1) << c.what;
    }
}

TEST_F(FontChoice, ADamagedFileIsIgnoredAndRewritten) {
    Choose();
    std::string good;
    {
        std::ifstream in(file_);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The saved file with its last byte dropped.
    const std::string cut = good.substr(0, good.size() - 1);
    // There are five damaged forms. They are an empty file, the one-byte-short file, and the first
    // line swapped for "orbiline-fonts 2" with the rest kept. They also include an extra line
    // appended, and the caption line replaced by one naming a relative path.
    for (const std::string& bad :
         {std::string(), cut, "orbiline-fonts 2" + good.substr(good.find('\n')), good + "extra\n",
          good.substr(0, good.find("caption ")) + "caption 0 rel.ttf\n" +
              good.substr(good.find("number "))}) {
        // trunc makes the damaged text replace the whole file, not just its front.
        std::ofstream(file_, std::ios::trunc) << bad;
        lookups_ = 0;
        const media::CaptionFaces faces = Choose();
        EXPECT_EQ(lookups_, 1) << bad;
        EXPECT_EQ(faces.caption.file, caption_);
        lookups_ = 0;
        Choose();
        // No lookup here shows that the call which rejected the damaged file wrote a good one
        // back.
        EXPECT_EQ(lookups_, 0) << "rewritten after: " << bad;
    }
}

TEST_F(FontChoice, NothingIsRememberedWithoutFacesOrWithFontconfigPointedElsewhere) {
    // An empty choice is returned, and no file must be written for it.
    found_ = {};
    Choose();
    EXPECT_FALSE(fs::exists(file_));
    found_ = {{caption_, 0}, {number_, 0}};
    setenv("FONTCONFIG_FILE", "/nonexistent/fonts.conf", 1);
    Choose();
    Choose();
    // Three lookups are expected: one with no faces, then two while FONTCONFIG_FILE is set, since
    // none was remembered.
    EXPECT_EQ(lookups_, 3);
    EXPECT_FALSE(fs::exists(file_));
    unsetenv("FONTCONFIG_FILE");
    file_.clear();  // a program that does not ask for it
    Choose();
    Choose();
    // With an empty path, each Choose asks, giving 3 + 2 = 5.
    EXPECT_EQ(lookups_, 5);
}

// Whatever stands at the name the choice's writer once used for its temporary, the game
// starts promptly, asks fontconfig and writes through nothing.
TEST_F(FontChoice, HostileFilesNeitherHangNorAreWrittenThrough) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& victim)> make;
    };
    const std::vector<Case> cases = {
        {"fifo_at_the_old_temporary_name",
         [](const fs::path& file, const fs::path&) {
             // A fifo stands at the file name plus ".tmp." plus this process id. Opening it for
             // writing with no reader would block.
             const std::string tmp = file.string() + ".tmp." + std::to_string(::getpid());
             ASSERT_EQ(::mkfifo(tmp.c_str(), 0644), 0);
         }},
        {"hard_link_at_the_old_temporary_name",
         [](const fs::path& file, const fs::path& victim) {
             // A hard link to the victim stands at that name, so anything written through it would
             // change the victim.
             fs::create_hard_link(victim, file.string() + ".tmp." + std::to_string(::getpid()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache is cleared per case, so no choice or temporary from the previous case remains.
        fs::remove_all(t_.path() / "cache");
        fs::create_directories(fs::path(file_).parent_path());
        const fs::path victim = t_.path() / "victim";
        std::ofstream(victim) << "precious";
        c.make(file_, victim);
        lookups_ = 0;
        const auto start = std::chrono::steady_clock::now();
        const media::CaptionFaces faces = Choose();
        // Two seconds bounds the call, and a write blocked on the fifo would go past it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(lookups_, 1);
        EXPECT_EQ(faces.caption.file, caption_);
        std::ifstream in(victim);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
        EXPECT_FALSE(fs::is_symlink(file_));
    }
}
