#include "app/ranked_play.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/recording.hpp"
#include "app/replay/demo.hpp"
#include "game/fileio/paths.hpp"
#include "game/fileio/replace.hpp"
#include "game/fileio/small_file.hpp"

namespace orbiline {

namespace {

// How long the end of a ranked game waits for the board's verdict before it says it is to come.
constexpr int kVerdictWaitMs = 8000;

}  // namespace

RankedPlay::RankedPlay(Setup setup) : setup_(std::move(setup)), http_(std::make_unique<net::Client>()) {
    net::Request request = board::TicketRequest(setup_.base, setup_.endless ? "endless" : "normal");
    // The window waits for this before it opens: a short time-out.
    request.timeoutMs = 3000;
    ticketRequest_ = http_->Send(std::move(request));
}

RankedPlay::~RankedPlay() = default;

bool RankedPlay::TakeTicket() {
    board::Problem problem;
    ranked_ = board::ReadTicket(http_->Wait(ticketRequest_), &ticket_, &problem);
    if (ranked_ && ticket_.mode != (setup_.endless ? "endless" : "normal")) {
        ranked_ = false;
        problem = {"bad_answer", "the board's ticket is for another mode"};
    }
    if (!ranked_) unranked_ = board::ProblemText(problem, true) + "; this game is not ranked";
    return ranked_;
}

void RankedPlay::Wrap(Display& inner, GameRecording& recording, std::string recordingPath,
                      Language language) {
    inner_ = &inner;
    recording_ = &recording;
    recordingPath_ = std::move(recordingPath);
    language_ = language;
}

// The game's last box comes once the high scores are saved and nothing is left to play: the
// recording is finished there, as the game's end would finish it, sent, and the box waits for
// the verdict. The game itself never waits for the board.
void RankedPlay::MsgBox(const std::string& text) {
    if (!ranked_ || sent_ || text != CaptionsFor(language_).ending) return inner_->MsgBox(text);
    sent_ = true;
    inner_->MsgBox(text + "\n\n" + Submit());
}

std::string RankedPlay::Submit() {
    const bool en = language_ == Language::English;
    recording_->Ending(0);
    std::string recording;
    const fileio::ReadResult read = fileio::ReadFile(recordingPath_, {replay::kMaxDemoBytes}, &recording);
    if (!read.ok) {
        std::fprintf(stderr, "orbiline: cannot read the ranked game back from \"%s\": %s\n",
                     recordingPath_.c_str(), read.error.c_str());
        return en ? "The game could not be read back to send it to the board"
                  : "ボードに送るゲームを読み出せません";
    }
    const board::Outcome outcome =
        board::SubmitAndWait(*http_, setup_.base, setup_.name, recording, kVerdictWaitMs);
    if (outcome.submitted) {
        std::fprintf(stderr, "orbiline: the board's game %lld: %s\n",
                     static_cast<long long>(outcome.verdict.id),
                     board::VerdictText(outcome.verdict, true).c_str());
        return board::VerdictText(outcome.verdict, en);
    }
    // Kept beside last.demo under its ticket, for `orbiline-replay --submit` while the ticket lasts.
    const std::string folder = fileio::ParentOf(recordingPath_);
    const std::string kept =
        (folder.empty() ? "" : folder + "/") + "ranked-" + ticket_.id.substr(0, 8) + ".demo";
    std::string error;
    const bool keptOk = fileio::ReplaceFileAtomically(kept, recording, &error);
    std::fprintf(stderr, "orbiline: %s; %s\n", board::ProblemText(outcome.problem, true).c_str(),
                 keptOk ? ("the game is kept as \"" + kept + "\": orbiline-replay --submit " + setup_.base +
                           " " + kept + " sends it before " + ticket_.expires)
                              .c_str()
                        : ("it could not be kept: " + error).c_str());
    return board::ProblemText(outcome.problem, en) + "\n" +
           (keptOk ? (en ? "Kept as " : "保存先: ") + kept : std::string(en ? "Not kept" : "保存できません"));
}

void RankedPlay::EndProcess(int exitStatus) {
    inner_->EndProcess(exitStatus);
    std::abort();  // never reached: the window's display ends the process
}

void RankedPlay::Run() {
    inner_->Run();
    std::abort();
}

}  // namespace orbiline
