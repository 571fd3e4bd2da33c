#include "app/recording.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "fileio/paths.hpp"
#include "fileio/small_file.hpp"
#include "scores/scorefile.hpp"

namespace orbiline {

namespace {

GameRecording* g_active = nullptr;
// For the signal handler: precomputed, so that it only calls rename(2).
char g_partPath[4096];
char g_lastPath[4096];

std::string UtcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

void Warn(const std::string& what) { std::fprintf(stderr, "orbiline: %s\n", what.c_str()); }

bool Copy(char (&dst)[4096], const std::string& src) {
    return std::snprintf(dst, sizeof dst, "%s", src.c_str()) < static_cast<int>(sizeof dst);
}

}  // namespace

GameRecording::GameRecording(std::string file, std::string saveFolder, bool ownSaveFolder,
                             const std::string& version)
    : file_(std::move(file)) {
    lastPath_ = saveFolder + "/last.demo";
    bestPath_ = saveFolder + "/best.demo";
    if (file_.empty()) {
        file_ = lastPath_ + ".part";
        partFile_ = true;
        // A folder of the player's own is made when first needed, as the high-score save does.
        if (ownSaveFolder) {
            fileio::MakeDirectories(saveFolder);
        }
    }
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0) {
        Warn("cannot record the game to \"" + file_ + "\": " + std::strerror(errno));
        return;
    }
    recorder_ = std::make_unique<replay::Recorder>(fd_, version, UtcNow());
    // A path too long for the signal handler's copy: a signal leaves only the part file.
    if (!Copy(g_partPath, file_) || !Copy(g_lastPath, lastPath_)) g_partPath[0] = g_lastPath[0] = '\0';
    g_active = this;
}

GameRecording::~GameRecording() {
    if (g_active == this) g_active = nullptr;
    if (fd_ >= 0) ::close(fd_);
}

void GameRecording::Begin(Form1& form, const Clock& clock) {
    form_ = &form;
    bestBefore_ = form.gs.HISCORE1;
    if (recorder_) recorder_->Attach(form, clock);
}

EventHandler& GameRecording::Route(EventHandler& game) {
    if (recorder_) return *recorder_;
    return game;
}

void GameRecording::Listen(Random& random) {
    random.tap = [this](double r) {
        if (recorder_) recorder_->Rand(r);
    };
}

void GameRecording::Closed() {
    if (!recorder_ || recorder_->Finished()) return;
    if (!form_) return Discard();
    recorder_->Finish(replay::Recorder::Ending::Closed);
    Keep(false);
}

void GameRecording::Ending(int exitStatus) {
    if (!recorder_ || recorder_->Finished()) return;
    if (!form_) return Discard();
    recorder_->Finish(exitStatus == 0 ? replay::Recorder::Ending::Terminated : replay::Recorder::Ending::Closed);
    Keep(exitStatus == 0);
}

// The recording is complete: last.demo (when play started) and best.demo (when this game
// beat the best score it started with) are replaced whole, never left half written.
void GameRecording::Keep(bool bestCandidate) {
    g_active = nullptr;
    if (!recorder_->Error().empty()) Warn("the recording \"" + file_ + "\" is incomplete: " + recorder_->Error());
    ::close(fd_);
    fd_ = -1;
    const bool played = recorder_->Frame() >= 1;
    std::string content;
    if (played) fileio::ReadWholeFile(file_, &content);
    std::string error;
    if (played && !ReplaceFileAtomically(lastPath_, content, &error))
        Warn("cannot keep the last game as \"" + lastPath_ + "\": " + error);
    if (played && bestCandidate && form_ && form_->gs.SCORE > bestBefore_ &&
        !ReplaceFileAtomically(bestPath_, content, &error))
        Warn("cannot keep the best game as \"" + bestPath_ + "\": " + error);
    if (partFile_) ::unlink(file_.c_str());
}

// Start-up failed (a picture missing): there was no game to keep.
void GameRecording::Discard() {
    g_active = nullptr;
    ::close(fd_);
    fd_ = -1;
    if (partFile_) ::unlink(file_.c_str());
    recorder_.reset();
}

void GameRecording::OnSignal(int signal) {
    GameRecording* self = g_active;
    if (!self || !self->recorder_) return;
    self->recorder_->FinishOnSignal(signal);
    // The interrupted game is the last one; a signal saves no scores, so it is never the best.
    // A signal on the title ends no game: its part file goes.
    if (!self->partFile_ || !g_partPath[0]) return;
    if (self->recorder_->Frame() >= 1)
        ::rename(g_partPath, g_lastPath);
    else
        ::unlink(g_partPath);
}

}  // namespace orbiline
