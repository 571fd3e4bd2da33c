// Sound effects: the sounds each demo makes, frame by frame, and the track they mix into.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/replay/replay.hpp"
#include "game/sound/detect.hpp"
#include "platform/decode/sound_clips.hpp"
#include "programs/replay/wav_file.hpp"
#include "support/fixture.hpp"
#include "support/helpers.hpp"

namespace orbiline {
namespace {

using sound::Sound;

struct Heard {
    int64_t frame;
    int64_t ms;
    sound::Event event;
};

// Replays tests/demos/NAME.demo (with NAME.Dat.dat when there is one) and lists every
// sound it makes.
std::vector<Heard> Listen(const std::string& name) {
    const std::string dir = std::string(ORBILINE_TESTS_DIR) + "/demos/";
    testing::AssetFolder folder;
    if (std::filesystem::exists(dir + name + ".Dat.dat"))
        std::filesystem::copy_file(dir + name + ".Dat.dat", folder.path() / "Dat.dat");
    replay::Options options;
    options.folder = folder.str();
    sound::Detector detector;
    std::vector<Heard> heard;
    options.onFrame = [&](int64_t n, int64_t ms, const Form1& form, const std::vector<DrawCall>& draws) {
        for (const sound::Event& e : detector.Observe(n, form, draws)) heard.push_back({n, ms, e});
    };
    replay::PlayToString(replay::LoadDemo(dir + name + ".demo"), options);
    return heard;
}

struct Row {
    const char* demo;
    int64_t frame;
    Sound sound;
    int step;
};

// Frames read off each demo's trace: the title, the dust shot launched the frame after X,
// the first rings (the chain count 1, 3, 3, 4, 5 after their links), the shield, the ship
// struck (MUTEKI rises, LIFE 9..0) and blown up, the game-over sequence, the boss struck,
// destroyed (BOSS.BOMB) and the stage cleared (CLEARFLAG).
const Row kRows[] = {
    {"sound_tour", 0, Sound::TitleMove, 0},
    {"sound_tour", 0, Sound::TitleStart, 0},
    {"sound_tour", 5, Sound::Shot, 0},
    {"sound_tour", 43, Sound::EnemyHit, 0},
    {"sound_tour", 47, Sound::Explode, 0},
    {"sound_tour", 561, Sound::Dust, 0},
    {"sound_tour", 593, Sound::Ring, 0},
    {"sound_tour", 601, Sound::Ring, 2},
    {"sound_tour", 619, Sound::Ring, 3},
    {"sound_tour", 655, Sound::Ring, 4},
    {"sound_tour", 701, Sound::Shield, 0},
    {"sound_tour", 1407, Sound::ShipHit, 0},
    {"sound_tour", 2060, Sound::ShipHit, 0},
    {"sound_tour", 2060, Sound::Explode, 0},
    {"sound_tour", 2078, Sound::GameOver, 0},
    {"endings_clear", 0, Sound::TitleStart, 0},
    {"endings_clear", 3613, Sound::BossHit, 0},
    {"endings_clear", 3664, Sound::Shield, 0},
    {"endings_clear", 4415, Sound::BossExplode, 0},
    {"endings_clear", 4484, Sound::StageClear, 0},
};

TEST(SoundEvents, TwoDemosMakeEverySoundAtItsFrame) {
    std::map<std::string, std::vector<Heard>> heard;
    for (const char* demo : {"sound_tour", "endings_clear"}) heard[demo] = Listen(demo);

    for (const Row& row : kRows) {
        const auto& list = heard[row.demo];
        const bool found = std::any_of(list.begin(), list.end(), [&](const Heard& h) {
            return h.frame == row.frame && h.event.sound == row.sound && h.event.step == row.step;
        });
        EXPECT_TRUE(found) << row.demo << ": no " << sound::Name(row.sound) << " (step " << row.step
                           << ") at frame " << row.frame;
    }

    std::set<Sound> all;
    for (const auto& [demo, list] : heard) {
        std::set<std::pair<int64_t, Sound>> seen;
        for (const Heard& h : list) {
            all.insert(h.event.sound);
            // One event per sound and frame: a crowd of them is one louder event. (On the
            // title every key press is heard on its own.)
            EXPECT_TRUE(h.frame == 0 || seen.insert({h.frame, h.event.sound}).second)
                << demo << ": " << sound::Name(h.event.sound) << " twice at frame " << h.frame;
        }
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(sound::kSoundCount));
    // The cursor went down and back: two moves.
    EXPECT_EQ(std::count_if(heard["sound_tour"].begin(), heard["sound_tour"].end(),
                            [](const Heard& h) { return h.event.sound == Sound::TitleMove; }),
              2);

    // The game-over demo's chain is heard climbing: ring notes never fall while it runs,
    // and it reaches the top note.
    int last = 0;
    for (const Heard& h : heard["sound_tour"]) {
        if (h.event.sound != Sound::Ring) continue;
        EXPECT_GE(h.event.step, last) << "frame " << h.frame;
        last = h.event.step;
    }
    EXPECT_EQ(last, sound::kRingSteps - 1);

    // The ship's hits are ten (LIFE 10 to 0), not one per frame of blinking; the shield held
    // 30 frames sounds once.
    EXPECT_EQ(std::count_if(heard["sound_tour"].begin(), heard["sound_tour"].end(),
                            [](const Heard& h) { return h.event.sound == Sound::ShipHit; }),
              10);
    EXPECT_EQ(std::count_if(heard["sound_tour"].begin(), heard["sound_tour"].end(),
                            [](const Heard& h) { return h.event.sound == Sound::Shield; }),
              1);
}

TEST(SoundEvents, SeveralAtOnceAreOneLouderEvent) {
    // Three enemies explode in one frame: one event, counted three times, louder than one.
    sound::Detector d;
    GameState gs{};
    d.Reset(gs);
    for (int i : {2, 5, 9}) gs.ENE[i].BOMB = true;
    const auto events = d.Frame(gs, {});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (sound::Event{Sound::Explode, 0, 3}));
    EXPECT_GT(sound::MixVolume(events[0], 100), sound::MixVolume({Sound::Explode, 0, 1}, 100));
    EXPECT_LE(sound::MixVolume({Sound::Explode, 0, 50}, 100), 128);
    // The same explosions a frame later are no news.
    EXPECT_TRUE(d.Frame(gs, {}).empty());
}

TEST(SoundEvents, VolumeScalesAndMuteIsSilence) {
    const sound::Event shot{Sound::Shot, 0, 1};
    EXPECT_EQ(sound::MixVolume(shot, 0), 0);
    EXPECT_EQ(sound::MixVolume(shot, 50), sound::MixVolume(shot, 100) / 2);
    // Out of range is clamped, not wrapped.
    EXPECT_EQ(sound::MixVolume(shot, 250), sound::MixVolume(shot, 100));
    EXPECT_EQ(sound::MixVolume(shot, -5), 0);
    EXPECT_EQ(sound::FileName(Sound::Ring, 99), "ring_11.wav");
    EXPECT_EQ(sound::AllFileNames().size(), static_cast<size_t>(sound::kSoundCount + sound::kRingSteps - 1));
}

TEST(SoundClipsFiles, EveryClipIsOursAndSmall) {
    media::SoundClips clips;
    std::string error;
    ASSERT_TRUE(clips.Load(ORBILINE_ASSETS_DIR, &error)) << error;
    for (const std::string& name : sound::AllFileNames())
        EXPECT_LT(std::filesystem::file_size(std::string(ORBILINE_ASSETS_DIR) + "/" + name), 200u * 1024)
            << name;
    // A ring note a step up is a higher note: more zero crossings in the same time.
    auto crossings = [&](int step) {
        const auto& c = clips.Clip(Sound::Ring, step);
        int n = 0;
        for (size_t i = 1; i < std::min<size_t>(c.size(), 2400); ++i) n += (c[i - 1] < 0) != (c[i] < 0);
        return n;
    };
    for (int k = 1; k < sound::kRingSteps; ++k)
        EXPECT_GT(crossings(k), crossings(k - 1)) << "ring step " << k;
    // A missing clip is named, and the others still load.
    testing::AssetFolder folder;
    for (const std::string& name : sound::AllFileNames())
        if (name != "dust.wav")
            std::filesystem::copy_file(std::string(ORBILINE_ASSETS_DIR) + "/" + name, folder.path() / name);
    media::SoundClips some;
    EXPECT_FALSE(some.Load(folder.str(), &error));
    EXPECT_NE(error.find("dust.wav"), std::string::npos) << error;
    EXPECT_TRUE(some.Clip(Sound::Dust, 0).empty());
    EXPECT_FALSE(some.Clip(Sound::Shot, 0).empty());
}

// A PCM WAV file of `frames` frames of silence.
std::string Wav(int rate, int channels, int bitsPerSample, uint32_t frames) {
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bitsPerSample / 8);
    const uint32_t dataBytes = frames * blockAlign;
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * blockAlign);
    u16(blockAlign);
    u16(static_cast<uint32_t>(bitsPerSample));
    out += "data";
    u32(dataBytes);
    out.append(dataBytes, bitsPerSample == 8 ? '\x80' : '\0');
    return out;
}

// A clip is read as every other input: never waited on, bounded, a clip's rate and length;
// a refused one is named with its reason in one line, and the other clips still sound.
TEST(SoundClipsFiles, HostileClipsAreRefusedInOneLineAndTheOthersSound) {
    namespace fs = std::filesystem;
    const std::string assets = ORBILINE_ASSETS_DIR;
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "FIFO"},
        {"a link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, std::strerror(ELOOP)},
        {"1 Hz", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << Wav(1, 1, 16, 2000); },
         "sample rate"},
        {"a minute at 8 kHz",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << Wav(8000, 1, 8, 480000); }, "length"},
        {"six channels",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << Wav(24000, 6, 16, 100); }, "channels"},
        {"1 GB",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << Wav(24000, 1, 16, 10);
             fs::resize_file(p, 1ull << 30);
         },
         "too large"},
    };
    for (const Case& c : cases) {
        testing::AssetFolder folder;
        for (const std::string& name : sound::AllFileNames())
            if (name != "dust.wav") fs::copy_file(assets + "/" + name, folder.path() / name);
        const fs::path clip = folder.path() / "dust.wav";
        c.make(clip);
        {
            media::SoundClips clips;
            std::string error;
            auto load = std::async(std::launch::async, [&] { return clips.Load(folder.str(), &error); });
            if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << c.name << ": the clip's read waits";
                // Lets a reader blocked on the FIFO go, to end the test.
                const int fd = ::open(clip.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            EXPECT_FALSE(load.get()) << c.name;
            EXPECT_NE(error.find(clip.string()), std::string::npos) << c.name << ": " << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << c.name << ": " << error;
            EXPECT_TRUE(clips.Clip(Sound::Dust, 0).empty()) << c.name;
            EXPECT_FALSE(clips.Clip(Sound::Shot, 0).empty()) << c.name;
            EXPECT_EQ(clips.Held(), static_cast<int>(sound::AllFileNames().size()) - 1) << c.name;
        }
    }
}

// --wav's file is written as every other file: whole or not at all, never through a link
// planted at its name, never blocking on a FIFO.
TEST(WavFile, WrittenWholeNeverThroughALinkNeverWaiting) {
    namespace fs = std::filesystem;
    testing::AssetFolder folder;
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    const fs::path out = folder.path() / "out.wav", victim = folder.path() / "victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, out);
    std::string error;
    ASSERT_TRUE(wav::Write(out.string(), samples, 24000, &error)) << error;
    EXPECT_EQ(testing::ReadBytes(victim), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
    std::vector<int16_t> back;
    int rate = 0;
    ASSERT_TRUE(wav::Read(out.string(), &back, &rate, &error)) << error;
    EXPECT_EQ(back, samples);
    EXPECT_EQ(rate, 24000);

    const fs::path fifo = folder.path() / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    auto write =
        std::async(std::launch::async, [&] { return wav::Write(fifo.string(), samples, 24000, &error); });
    if (write.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "writing to a FIFO without a reader waits";
        ::signal(SIGPIPE, SIG_IGN);
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (fd >= 0) ::close(fd);
    }
    EXPECT_FALSE(write.get());
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A write that fails leaves nothing: no partial file, no temporary.
    const fs::path inFolder = folder.path() / "a_folder";
    fs::create_directory(inFolder);
    EXPECT_FALSE(wav::Write(inFolder.string(), samples, 24000, &error));
    for (const auto& e : fs::directory_iterator(folder.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    EXPECT_TRUE(fs::is_empty(inFolder));
}

// Every clip is read by Load: once loaded, the files can go (no sound reads the disk), and a
// damaged file is named while the others load.
TEST(SoundClipsFiles, LoadReadsEveryClipAndADamagedOneIsNamed) {
    const std::string assets = ORBILINE_ASSETS_DIR;
    media::SoundClips all;
    std::string error;
    ASSERT_TRUE(all.Load(assets, &error)) << error;
    EXPECT_EQ(all.Held(), static_cast<int>(sound::AllFileNames().size()));

    testing::AssetFolder folder;
    for (const std::string& name : sound::AllFileNames())
        std::filesystem::copy_file(assets + "/" + name, folder.path() / name);
    std::filesystem::resize_file(folder.path() / "explode.wav", 20);
    media::SoundClips loaded;
    EXPECT_FALSE(loaded.Load(folder.str(), &error));
    EXPECT_NE(error.find("explode.wav"), std::string::npos) << error;
    EXPECT_EQ(loaded.Held(), all.Held() - 1);
    std::filesystem::remove_all(folder.path());
    EXPECT_TRUE(loaded.Clip(Sound::Explode, 0).empty());
    EXPECT_EQ(loaded.Clip(Sound::Shot, 0), all.Clip(Sound::Shot, 0));
    for (int step : {0, 7, 11, 40})  // out of range: the last note
        EXPECT_EQ(loaded.Clip(Sound::Ring, step), all.Clip(Sound::Ring, step)) << "ring step " << step;
}

// stage_fire_move's track, mixed as orbiline-replay --wav mixes it (the ctest replay.wav pins
// that file's bytes): every sound starts within one frame (30 ms) after its frame.
TEST(SoundTrack, OnsetsFollowTheirFrames) {
    media::SoundClips clips;
    std::string error;
    ASSERT_TRUE(clips.Load(ORBILINE_ASSETS_DIR, &error)) << error;
    const std::vector<Heard> heard = Listen("stage_fire_move");
    std::vector<media::TimedEvent> timed;
    for (const Heard& h : heard) timed.push_back({sound::SampleAt(h.ms), h.event});
    const std::vector<int16_t> track = media::RenderTrack(clips, timed, 0, 100);
    const int64_t frame = sound::SampleAt(30);
    constexpr int kQuiet = 300;  // about -40 dB
    int checked = 0;
    for (const Heard& h : heard) {
        // Stage frames are 30 ms apart from 50 ms on.
        if (h.frame >= 1) {
            EXPECT_EQ(h.ms, 50 + 30 * (h.frame - 1));
        }
        const int64_t s = sound::SampleAt(h.ms);
        ASSERT_LT(s + frame, static_cast<int64_t>(track.size()));
        // Only where the 20 ms before are quiet can an onset be told apart.
        const int64_t from = std::max<int64_t>(0, s - 480);
        bool quiet = true;
        for (int64_t i = from; i < s; ++i) quiet = quiet && std::abs(track[static_cast<size_t>(i)]) < kQuiet;
        if (!quiet) continue;
        int64_t onset = s;
        while (onset < static_cast<int64_t>(track.size()) &&
               std::abs(track[static_cast<size_t>(onset)]) < kQuiet)
            ++onset;
        EXPECT_LT(onset - s, frame) << sound::Name(h.event.sound) << " at frame " << h.frame;
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

}  // namespace
}  // namespace orbiline
