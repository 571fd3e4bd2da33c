// Every game played in the window is recorded as a demo: to the --record file when one is
// given, and kept as last.demo (and best.demo when it set the best score) in the folder
// of the high scores. A recording that cannot be written never disturbs the game, and
// never replaces a good file with a broken one.
#pragma once
#include <memory>
#include <string>

#include "app/replay/recorder.hpp"
#include "game/core/random.hpp"
#include "game/render/display.hpp"

namespace orbiline {

class GameRecording : public DisplayHooks {
public:
    // Why `file` cannot be a --record target ("" when it can): checked before the game
    // starts, so that the player never plays a game that cannot be kept.
    static std::string RecordTargetProblem(const std::string& file);

    // `file`: the --record file ("" for none); `saveFolder`: where last.demo and best.demo go.
    GameRecording(std::string file, std::string saveFolder, bool ownSaveFolder, const std::string& version);
    ~GameRecording() override;
    GameRecording(const GameRecording&) = delete;
    GameRecording& operator=(const GameRecording&) = delete;

    // Before start-up: the random values start-up draws are recorded too.
    void Listen(Random& random);
    // After start-up (the high scores are loaded), before the window runs.
    void Begin(Form1& form, const Clock& clock);

    EventHandler& Route(EventHandler& game) override;
    void Closed(bool inFrame) override;
    void MessageBoxShown() override;
    void Ending(int exitStatus) override;

    // For the display's termination signals: completes the recording with async-signal-safe
    // calls only.
    static void OnSignal(int signal);

private:
    void Keep(bool bestCandidate);
    void Discard();
    bool BestSoFar() const;

    // The game is written as it goes to a temporary of its own beside `target_` (the
    // --record file, else last.demo), renamed over it when the game ends.
    std::string target_;
    bool recordFile_ = false;  // target_ is the --record file
    std::string temp_;
    std::string lastPath_, bestPath_, scoresPath_;
    int fd_ = -1;
    std::unique_ptr<replay::Recorder> recorder_;
    Form1* form_ = nullptr;
    int32_t bestBefore_ = 0;
};

}  // namespace orbiline
