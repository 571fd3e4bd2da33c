#include "app/recording.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/replay/demo.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"
#include "game/scores/scorefile.hpp"

namespace orbiline {

namespace {

GameRecording* g_active = nullptr;
// For the signal handler: precomputed, so that it only calls async-signal-safe functions.
char g_tempPath[4096];
char g_targetPath[4096];
bool g_recordFile = false;
int g_fd = -1;
mode_t g_mode = 0644;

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

// The mode the finished file will have: the one it replaces, else 0644 less the umask.
mode_t ModeFor(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// Temporaries of `path` that no running game holds: left by a game that was killed.
void RemoveAbandonedTemporaries(const std::string& path) {
    const std::string folder = fileio::ParentOf(path);
    for (const std::string& name : fileio::TemporariesOf(path)) {
        const std::string full = (folder.empty() ? "" : folder + "/") + name;
        const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP) ::unlink(full.c_str());  // a link is removed, never what it names
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.c_str());
        ::close(fd);
    }
}

}  // namespace

std::string GameRecording::RecordTargetProblem(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return "cannot record to \"" + file + "\": it " + fileio::KindOf(st.st_mode) +
               "; a recording is kept in a file of its own";
    const std::string folder = fileio::ParentOf(file);
    const std::string problem = fileio::FolderProblem(folder.empty() ? "." : folder);
    return problem.empty() ? "" : "cannot record to \"" + file + "\": " + problem;
}

GameRecording::GameRecording(std::string file, std::string saveFolder, bool ownSaveFolder,
                             const std::string& version)
    : target_(std::move(file)) {
    lastPath_ = saveFolder + "/last.demo";
    bestPath_ = saveFolder + "/best.demo";
    scoresPath_ = saveFolder + "/Dat.dat";
    recordFile_ = !target_.empty();
    if (!recordFile_) target_ = lastPath_;
    // A folder of the player's own is made when first needed, as the high-score save does.
    if (ownSaveFolder) fileio::MakeDirectories(saveFolder);
    RemoveAbandonedTemporaries(lastPath_);
    if (recordFile_) RemoveAbandonedTemporaries(target_);
    std::string error;
    fd_ = fileio::CreateTemporary(target_, &temp_, &error);
    if (fd_ < 0) {
        Warn("cannot record the game to \"" + target_ + "\": " + error);
        return;
    }
    // Held while the game runs: another game's clean-up leaves this one alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    recorder_ = std::make_unique<replay::Recorder>(fd_, version, UtcNow());
    // A path too long for the signal handler's copy: a signal leaves only the temporary.
    if (!Copy(g_tempPath, temp_) || !Copy(g_targetPath, target_)) g_tempPath[0] = g_targetPath[0] = '\0';
    g_recordFile = recordFile_;
    g_fd = fd_;
    g_mode = ModeFor(target_);
    g_active = this;
}

GameRecording::~GameRecording() {
    if (g_active == this) g_active = nullptr;
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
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
    if (random.Ranked()) return;  // the ticket's seed gives the values
    random.tap = [this](double r) {
        if (recorder_) recorder_->Rand(r);
    };
}

void GameRecording::Closed(bool inFrame) {
    if (!recorder_ || recorder_->Finished()) return;
    if (!form_) return Discard();
    recorder_->Finish(inFrame ? replay::Recorder::Ending::ClosedInFrame : replay::Recorder::Ending::Closed);
    Keep(false);
}

// A box once the game's end saved the scores: the game is over (nothing after that box changes
// it), so it is kept now as ended, with best.demo when it set the best score. Whatever ends
// the process from here (OK, a close, a signal, a kill) finds the recording of that score kept.
void GameRecording::MessageBoxShown() {
    if (!recorder_ || recorder_->Finished() || !form_ || !form_->scoresSaved) return;
    Ending(0);
}

void GameRecording::Ending(int exitStatus) {
    if (!recorder_ || recorder_->Finished()) return;
    if (!form_) return Discard();
    recorder_->Finish(exitStatus == 0 ? replay::Recorder::Ending::Terminated
                                      : replay::Recorder::Ending::Closed);
    Keep(exitStatus == 0);
}

// This game's score is the best the folder knows now: another game may have ended since
// this one started, with a better or a worse score.
bool GameRecording::BestSoFar() const {
    const int32_t score = form_->gs.SCORE;
    if (score <= bestBefore_) return false;
    const ScoreFileRead now = ReadScoreFile(scoresPath_);
    return score >= (now.state == ScoreFileRead::kGood ? now.table[0] : form_->gs.HISCORE1);
}

// The recording is complete: the --record file, last.demo (when play started) and best.demo
// (when this game set the best score) are replaced whole; a recording that could not be
// written or read back whole replaces none of them.
void GameRecording::Keep(bool bestCandidate) {
    g_active = nullptr;
    const int fd = fd_;
    fd_ = -1;
    const bool played = recorder_->Frame() >= 1;
    std::string content, error;
    fileio::ReadResult back;
    if (!recorder_->Error().empty()) {
        back.error = "cannot write it: " + recorder_->Error();
    } else if (recordFile_ || played) {
        back = fileio::ReadOpenFile(fd, replay::kMaxDemoBytes, &content);
        if (!back.ok) back.error = "cannot read it back: " + back.error;
    }
    if (!back.ok && (recordFile_ || played)) {
        ::close(fd);
        ::unlink(temp_.c_str());
        Warn("the recording of this game is lost (" + back.error + "); \"" + target_ +
             (recordFile_ ? "\", last.demo" : "\"") + " and best.demo are left as they were");
        return;
    }
    if (!played && !recordFile_) {  // closed on the title: nothing to keep
        ::close(fd);
        ::unlink(temp_.c_str());
        return;
    }
    if (!fileio::CommitTemporary(fd, temp_, target_, &error)) {
        Warn("cannot keep the game as \"" + target_ + "\": " + error);
        return;
    }
    if (recordFile_ && played && !fileio::ReplaceFileAtomically(lastPath_, content, &error))
        Warn("cannot keep the last game as \"" + lastPath_ + "\": " + error);
    if (!played || !bestCandidate || !form_) return;
    // Under the lock of the high scores, so that of two games ending together the better wins.
    ScoreFileLock lock(scoresPath_);
    if (BestSoFar() && !fileio::ReplaceFileAtomically(bestPath_, content, &error))
        Warn("cannot keep the best game as \"" + bestPath_ + "\": " + error);
}

// Start-up failed (a picture missing): there was no game to keep.
void GameRecording::Discard() {
    g_active = nullptr;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    recorder_.reset();
}

void GameRecording::OnSignal(int signal) {
    GameRecording* self = g_active;
    if (!self || !self->recorder_) return;
    self->recorder_->FinishOnSignal(signal);
    // The interrupted game is the last one; a signal saves no scores, so it is never the best.
    // A signal on the title ends no game: its temporary goes (a --record file keeps it).
    if (!g_tempPath[0]) return;
    if (!g_recordFile && self->recorder_->Frame() < 1) {
        ::unlink(g_tempPath);
        return;
    }
    ::fchmod(g_fd, g_mode);
    ::fsync(g_fd);
    ::rename(g_tempPath, g_targetPath);
}

}  // namespace orbiline
