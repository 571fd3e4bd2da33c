// The board's API as the game's clients use it (docs/board.md): the requests, the answers
// read, and the verdicts and refusals put in words for the player.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/board_words/reason_words.hpp"
#include "platform/net/http.hpp"

namespace orbiline::board {

struct Ticket {
    std::string id;  // 32 hex digits
    uint64_t seed = 0;
    std::string mode;  // "normal" or "endless"
    std::string expires;
};

struct Verdict {
    enum class Status { Pending, Verified, Rejected } status = Status::Pending;
    int64_t id = 0;
    std::string mode;
    int64_t score = 0, frames = 0, rank = 0;  // verified
    std::string reason;                       // rejected: the reason code
    int64_t frame = -1;                       // rejected: the first frame that failed, -1 for none
};

// Why an exchange did not give what was asked: no answer, an error answer, or one not understood.
struct Problem {
    std::string code;     // the board's error code ("rate_limited", ...), or "unreachable", "bad_answer"
    std::string message;  // for people
    long retryAfterSeconds = -1;
};

// The base URL as given, without trailing slashes; "" with *why when it is not an http(s) URL.
std::string BaseUrl(const std::string& given, std::string* why);
// Why a player's name would be refused by the board ("" when it would not): 1 to 16 characters
// of UTF-8, no control or format characters, not only spaces. The board judges again.
std::string NameProblem(const std::string& name);

net::Request InfoRequest(const std::string& base);
net::Request TicketRequest(const std::string& base, const std::string& mode);
net::Request SubmitRequest(const net::Client& http, const std::string& base, const std::string& name,
                           std::string recording);
net::Request GameRequest(const std::string& base, int64_t id);

// Each reads one answer; false with *problem when it is not the one hoped for.
bool ReadTicket(const net::Response& answer, Ticket* ticket, Problem* problem);
bool ReadSubmitted(const net::Response& answer, int64_t* id, Problem* problem);
bool ReadGame(const net::Response& answer, Verdict* verdict, Problem* problem);

// One or two lines for the player: the rank and score, the rejection and its reason, or that
// the verdict is still to come.
std::string VerdictText(const Verdict& verdict, bool english);
std::string ProblemText(const Problem& problem, bool english);

// Submits a recording and waits for its verdict (polling the board), at most `waitMs` in all.
// Blocks: for a program with nothing else to do, or a caller's worker thread.
struct Outcome {
    bool submitted = false;
    Verdict verdict;  // status Pending when the wait ran out
    Problem problem;  // when not submitted, or the verdict could not be read
};
Outcome SubmitAndWait(net::Client& http, const std::string& base, const std::string& name,
                      std::string recording, int waitMs);

}  // namespace orbiline::board
