#include "app/replay/recorder.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <unistd.h>

#include "app/replay/demo.hpp"
#include "app/replay/state.hpp"

namespace orbiline::replay {

namespace {

constexpr int64_t kCheckEvery = 60;  // frames
constexpr int64_t kSyncEveryMs = 1000;

std::string KeyName(int vk) {
    switch (vk) {
        case VK_LEFT: return "Left";
        case VK_UP: return "Up";
        case VK_RIGHT: return "Right";
        case VK_DOWN: return "Down";
        case VK_Z: return "Z";
        case VK_X: return "X";
        case VK_C: return "C";
        default: return std::to_string(vk);
    }
}

std::string Hex(uint64_t v, int digits) {
    static const char* const kDigits = "0123456789abcdef";
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 15];
    return s;
}

// Decimal text of v into p (no terminator); returns the end. Async-signal-safe.
char* PutInt(char* p, int64_t v) {
    char tmp[24];
    int n = 0;
    const bool neg = v < 0;
    uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (neg) *p++ = '-';
    while (n) *p++ = tmp[--n];
    return p;
}

char* PutText(char* p, const char* s) {
    while (*s) *p++ = *s++;
    return p;
}

}  // namespace

Recorder::Recorder(int fd, const std::string& version, const std::string& date) : fd_(fd) {
    Line(std::string(kRecordingMagic) + " by orbiline " + version + ", " + date);
    Line("recording " + std::to_string(kRecordingFormat) + " " + version);
    Line("frames 0");
    WriteOut(false);
}

void Recorder::Attach(Form1& form, const Clock& clock) {
    form_ = &form;
    clock_ = &clock;
    form.observer = this;
    lastSync_ = clock.NowMs();
    score_ = form.gs.SCORE;
    // A ranked game's draws follow from its ticket: the values are not written, those of
    // start-up included.
    if (const auto& ticket = form.Ranked()) {
        ranked_ = true;
        rands_.clear();
        buf_.clear();  // nothing but start-up's rand lines since the header went out
        Line(TicketLine(*ticket));
    }
    // The default, Japanese, is not noted: such recordings read as they always did.
    if (form.language != Language::Japanese) Line(std::string("language ") + LanguageCode(form.language));
    // The checks compare the high scores too: the table the game loaded goes with it.
    Line("scores " + std::to_string(form.gs.HISCORE1) + " " + std::to_string(form.gs.HISCORE2) + " " +
         std::to_string(form.gs.HISCORE3));
}

void Recorder::Form_KeyDown(int keyCode) {
    if (!finished_) Line(std::to_string(frame_) + " down " + KeyName(keyCode));
    form_->Form_KeyDown(keyCode);
}

void Recorder::Form_KeyUp(int keyCode) {
    if (!finished_) Line(std::to_string(frame_) + " up " + KeyName(keyCode));
    form_->Form_KeyUp(keyCode);
}

void Recorder::Timer_Tick(int timerIndex) {
    if (!finished_) {
        // Outside the frame loops a tick is idle time: the title, or after a hand-over.
        Line(std::to_string(frame_) + (depth_ ? " tick " : " idle ") + std::to_string(timerIndex));
        if (timerIndex == 1 && !modeWritten_) {
            modeWritten_ = true;
            Line(std::string("# mode: ") + (form_->gs.ENDLESS ? "ENDLESS" : "NORMAL"));
        }
        if (!depth_) FlushIfDue(frame_);
    }
    ++depth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{depth_};
    form_->Timer_Tick(timerIndex);
}

void Recorder::OnFrame(bool) {
    if (finished_) return;
    WritePendingCheck();
    ++frame_;
    score_ = form_->gs.SCORE;
    if (frame_ % kCheckEvery == 0) Capture(frame_);
    // The previous frame's pump is over: its lines are complete.
    FlushIfDue(frame_ - 1);
    WriteOut(false);
    written_ = frame_ - 1;
}

void Recorder::OnHandover() {
    if (!finished_ && pendingN_ == frame_) Capture(frame_);  // the last record of that frame
}

void Recorder::Rand(double r) {
    if (finished_ || ranked_) return;
    char tmp[32];
    rands_ += ' ';
    rands_.append(tmp, WriteReal17(tmp, r));
    if (rands_.size() > 200) FlushRands();
}

void Recorder::Finish(Ending how) {
    if (finished_) return;
    // The game ends itself inside a frame's procedures; a close is handled where it comes:
    // in a pump, or at a message box of the frame being played (replayed as that frame's close).
    const bool closed = how != Ending::Terminated;
    const int64_t n = how == Ending::Closed ? frame_ : frame_ + 1;
    if (closed) Line(std::to_string(n) + " close");
    if (pendingN_ != n) WritePendingCheck();
    Capture(n);
    WritePendingCheck();
    FlushRands();
    const GameState& gs = form_->gs;
    const char* what = closed ? "window closed" : gs.BOSS.CLEARFLAG ? "stage cleared" : "game over";
    Line("frames " + std::to_string(n));
    Line("# end: " + std::string(what) + " at frame " + std::to_string(n) + ", score " +
         std::to_string(gs.SCORE));
    WriteOut(true);
    written_ = n;
    finished_ = true;
}

void Recorder::FinishOnSignal(int signal) noexcept {
    if (finished_ || failed_) return;
    finished_ = true;
    // Whole lines only ever reach the file (a failed write stops all writing), so this
    // starts a line of its own.
    char line[160];
    char* p = PutText(line, "frames ");
    p = PutInt(p, written_);
    p = PutText(p, "\n# end: signal ");
    p = PutInt(p, signal);
    p = PutText(p, " after frame ");
    p = PutInt(p, written_);
    p = PutText(p, ", score ");
    p = PutInt(p, score_);
    *p++ = '\n';
    const char* q = line;
    while (q < p) {
        const ssize_t w = ::write(fd_, q, static_cast<size_t>(p - q));
        if (w <= 0) return;
        q += w;
    }
}

void Recorder::Line(const std::string& text) {
    FlushRands();
    buf_ += text;
    buf_ += '\n';
}

void Recorder::FlushRands() {
    if (rands_.empty()) return;
    buf_ += "rand";
    buf_ += rands_;
    buf_ += '\n';
    rands_.clear();
}

void Recorder::FlushIfDue(int64_t completeFrames) {
    if (!clock_ || clock_->NowMs() - lastSync_ < kSyncEveryMs) return;
    lastSync_ = clock_->NowMs();
    FlushRands();
    Line("frames " + std::to_string(completeFrames));
    WriteOut(true);
}

void Recorder::WriteOut(bool sync) {
    if (buf_.empty() || !error_.empty()) {
        buf_.clear();
        return;
    }
    const char* p = buf_.data();
    size_t left = buf_.size();
    while (left) {
        const ssize_t w = ::write(fd_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error_ = w < 0 ? std::strerror(errno) : "nothing written";
            failed_ = true;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    buf_.clear();
    if (sync && error_.empty()) ::fdatasync(fd_);
}

void Recorder::Capture(int64_t n) {
    const GameState& gs = form_->gs;
    pendingN_ = n;
    pendingCheck_ =
        "check " + std::to_string(n) + " " + Hex(StateHash(gs), 16) + "\nfields " + std::to_string(n);
    for (const StateField& f : StateFields()) pendingCheck_ += " " + Hex(FieldHash(f, gs), 8);
}

void Recorder::WritePendingCheck() {
    if (pendingN_ < 0) return;
    Line(pendingCheck_);
    pendingN_ = -1;
}

}  // namespace orbiline::replay
