// Writes the game being played as a demo (docs/replay.md, "Recordings"): every key and
// timer tick the window delivers, every random value drawn (a ranked game: its ticket
// instead), a state check every 60 frames and at the end. Lines go to a file descriptor
// as the game goes, so a crash leaves a replayable prefix.
#pragma once
#include <cstdint>
#include <string>

#include "game/core/form1.hpp"
#include "game/render/display.hpp"

namespace orbiline::replay {

class Recorder : public EventHandler, public FrameObserver {
public:
    // Writes the header at once. `fd` stays the caller's to close.
    Recorder(int fd, const std::string& version, const std::string& date);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The game whose state is checked and the clock that paces the flushes; also makes
    // the recorder the form's frame observer.
    void Attach(Form1& form, const Clock& clock);

    // The window's events pass through here on their way to the game.
    void Form_KeyDown(int keyCode) override;
    void Form_KeyUp(int keyCode) override;
    void Timer_Tick(int timerIndex) override;

    void OnFrame(bool bossPhase) override;
    void OnHandover() override;

    // Every value the game draws, in order.
    void Rand(double r);

    // ClosedInFrame: at a message box of the frame being played, before its pump.
    enum class Ending { Terminated, Closed, ClosedInFrame };
    // Completes the recording: the close, the last checks, the outcome. Later calls do nothing.
    void Finish(Ending how);
    // Completes the recording from a signal handler: the outcome and the last frame whose
    // lines are all written. Only async-signal-safe calls.
    void FinishOnSignal(int signal) noexcept;

    bool Finished() const { return finished_; }
    // The first write error ("" when none); once one happened nothing more is written.
    const std::string& Error() const { return error_; }
    int64_t Frame() const { return frame_; }

private:
    void Line(const std::string& text);  // appended to the buffer
    void WriteOut(bool sync);            // the buffer to the file
    void FlushRands();
    void Capture(int64_t n);  // the state as the check of frame n
    void WritePendingCheck();
    void FlushIfDue(int64_t completeFrames);

    int fd_;
    Form1* form_ = nullptr;
    const Clock* clock_ = nullptr;
    std::string buf_;
    std::string rands_;  // " v1 v2 ..." drawn since the last rand line
    int64_t frame_ = 0;  // the last frame whose procedures ran
    int depth_ = 0;      // timer handlers on the stack: >0 means inside a frame loop
    int64_t lastSync_ = 0;
    bool modeWritten_ = false;
    bool ranked_ = false;  // no rand values: the ticket's seed gives them
    bool finished_ = false;
    std::string error_;
    // The pending check: the state of the last record numbered pendingN_.
    int64_t pendingN_ = -1;
    std::string pendingCheck_;
    // Read by the signal handler.
    volatile int64_t written_ = 0;  // frames whose lines are all in the file
    volatile int32_t score_ = 0;
    volatile bool failed_ = false;
};

}  // namespace orbiline::replay
