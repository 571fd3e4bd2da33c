/*
 * Builds the board's HTTP requests and reads its JSON answers into a Ticket, a game id or a
 * Verdict. Each reader first goes through Answer, which turns no answer, an unwanted status or a
 * body that is not an object into a Problem. BaseUrl and NameProblem check input before anything
 * is sent. VerdictText and ProblemText put results into English or Japanese. SubmitAndWait ties
 * these together: it sends the recording, reads the game's id, then polls that game with growing
 * delays until its verdict is no longer pending or waitMs has passed.
 */
#include "app/board/board_client.hpp"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

namespace orbiline::board {

namespace {

using nlohmann::json;

// For an answer with a wanted status whose body lacks what the reader needs; ProblemText shows its
// message as it stands.
Problem BadAnswer(const std::string& what) {
    return {"bad_answer", "the board's answer is not understood: " + what};
}

// The answer as JSON when it came with one of the statuses wanted; else the problem it shows.
std::optional<json> Answer(const net::Response& answer, std::initializer_list<long> wanted,
                           Problem* problem) {
    if (!answer.Answered()) {
        *problem = {"unreachable", answer.error};
        return std::nullopt;
    }
    // Parsing with exceptions off gives a discarded value for a malformed body instead of
    // throwing, so such a body fails the object checks below.
    json body = json::parse(answer.body, nullptr, false);
    bool good = false;
    // Any listed status is enough: ReadTicket takes 200 or 201, ReadSubmitted also takes 202.
    for (long status : wanted) good = good || answer.status == status;
    if (!good) {
        // An error body's "error" becomes the Problem's code, its "message" is optional and
        // defaults to "", and the response's retry-after is carried along.
        if (body.is_object() && body.contains("error") && body["error"].is_string()) {
            const std::string message = body.contains("message") && body["message"].is_string()
                                            ? body["message"].get<std::string>()
                                            : "";
            *problem = {body["error"].get<std::string>(), message, answer.retryAfterSeconds};
        } else {
            *problem = {"bad_answer", "the board answered with status " + std::to_string(answer.status)};
        }
        return std::nullopt;
    }
    if (!body.is_object()) {
        *problem = BadAnswer("not a JSON object");
        return std::nullopt;
    }
    return body;
}

// Gives "" when the key is missing or not a string, so later checks see an empty field.
std::string Text(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// Gives `otherwise` when the key is missing or not an integer.
int64_t Number(const json& body, const char* key, int64_t otherwise) {
    auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? it->get<int64_t>() : otherwise;
}

// Accepts lowercase digits only, so "ABCD" fails even at the right length.
bool Hex(const std::string& s, size_t digits) {
    if (s.size() != digits) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string BaseUrl(const std::string& given, std::string* why) {
    std::string base = given;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        *why = "the board's address must start with http:// or https://";
        return "";
    }
    // Request paths and "?name=" are appended to the base, so a query, fragment or whitespace in
    // it is refused.
    if (base.find_first_of(" \t\r\n?#") != std::string::npos) {
        *why = "the board's address has a space, a query or a fragment";
        return "";
    }
    return base;
}

std::string NameProblem(const std::string& name) {
    size_t chars = 0;
    bool onlySpaces = true;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "a name has no control characters";
        // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): a three-byte
        // character counts once, so 16 of them pass at 48 bytes.
        if ((c & 0xc0) != 0x80) ++chars;
        if (c != ' ') onlySpaces = false;
    }
    // An empty name has chars 0 and is refused here.
    if (chars == 0 || chars > 16) return "a name has 1 to 16 characters";
    if (onlySpaces) return "a name is more than spaces";
    return "";
}

net::Request InfoRequest(const std::string& base) { return {"GET", base + "/api/info", "", "", 3000}; }

net::Request TicketRequest(const std::string& base, const std::string& mode) {
    return {"POST", base + "/api/tickets", json{{"mode", mode}}.dump(), "application/json", 5000};
}

net::Request SubmitRequest(const net::Client& http, const std::string& base, const std::string& name,
                           std::string recording) {
    // A long game is a few megabytes: time enough for it on a slow line.
    const int ms = 10000 + static_cast<int>(recording.size() / 50);
    return {"POST", base + "/api/games?name=" + http.Escape(name), std::move(recording), "text/plain", ms};
}

net::Request GameRequest(const std::string& base, int64_t id) {
    return {"GET", base + "/api/games/" + std::to_string(id), "", "", 5000};
}

bool ReadTicket(const net::Response& answer, Ticket* ticket, Problem* problem) {
    const auto body = Answer(answer, {200, 201}, problem);
    if (!body) return false;
    Ticket t;
    t.id = Text(*body, "ticket");
    t.mode = Text(*body, "mode");
    t.expires = Text(*body, "expires");
    const std::string seed = Text(*body, "seed");
    // A 16-digit hex seed is exactly 64 bits, so strtoull below cannot overflow.
    if (!Hex(t.id, 32) || !Hex(seed, 16) || (t.mode != "normal" && t.mode != "endless")) {
        *problem = BadAnswer("a ticket without its id, seed or mode");
        return false;
    }
    t.seed = std::strtoull(seed.c_str(), nullptr, 16);
    *ticket = t;
    return true;
}

bool ReadSubmitted(const net::Response& answer, int64_t* id, Problem* problem) {
    const auto body = Answer(answer, {200, 201, 202}, problem);
    if (!body) return false;
    *id = Number(*body, "id", 0);
    // A missing or non-integer id reads as 0 and is refused.
    if (*id <= 0) {
        *problem = BadAnswer("no id for the game");
        return false;
    }
    return true;
}

bool ReadGame(const net::Response& answer, Verdict* verdict, Problem* problem) {
    const auto body = Answer(answer, {200}, problem);
    if (!body) return false;
    Verdict v;
    v.id = Number(*body, "id", 0);
    v.mode = Text(*body, "mode");
    const std::string status = Text(*body, "status");
    // Only the fields of the status read are filled; the rest keep their defaults, and a rejection
    // without a frame keeps -1, which VerdictText leaves out.
    if (status == "pending") {
        v.status = Verdict::Status::Pending;
    } else if (status == "verified") {
        v.status = Verdict::Status::Verified;
        v.score = Number(*body, "score", 0);
        v.frames = Number(*body, "frames", 0);
        v.rank = Number(*body, "rank", 0);
    } else if (status == "rejected") {
        v.status = Verdict::Status::Rejected;
        v.reason = Text(*body, "reason");
        v.frame = Number(*body, "frame", -1);
    } else {
        *problem = BadAnswer("a game neither pending, verified nor rejected");
        return false;
    }
    *verdict = v;
    return true;
}

std::string VerdictText(const Verdict& v, bool en) {
    // Any mode other than "endless" is shown as normal.
    const std::string mode =
        v.mode == "endless" ? (en ? "endless" : "エンドレス") : (en ? "normal" : "ノーマル");
    switch (v.status) {
        case Verdict::Status::Verified:
            return en ? "Ranked #" + std::to_string(v.rank) + " on the " + mode + " board (score " +
                            std::to_string(v.score) + ")"
                      : mode + "ランキング " + std::to_string(v.rank) + "位 (スコア " +
                            std::to_string(v.score) + ")";
        case Verdict::Status::Rejected: {
            std::string text = (en ? "Not ranked: " : "ランキング外: ") + ReasonInWords(v.reason, en);
            if (v.frame >= 0)
                text += en ? " (frame " + std::to_string(v.frame) + ")"
                           : " (" + std::to_string(v.frame) + "フレーム)";
            return text;
        }
        // Pending leaves the switch for the last return, which names the game's id.
        case Verdict::Status::Pending: break;
    }
    return en ? "Sent to the board as game " + std::to_string(v.id) + "; its verdict is not in yet"
              : "ゲーム " + std::to_string(v.id) + " としてボードに送信しました (判定待ち)";
}

std::string ProblemText(const Problem& p, bool en) {
    // The transport's error follows the lead-in.
    if (p.code == "unreachable")
        return (en ? "The board could not be reached: " : "ボードに接続できません: ") + p.message;
    // Shown alone and untranslated.
    if (p.code == "bad_answer") return p.message;
    // The board's own message is dropped; only its code is put into words.
    return (en ? "The board refused: " : "ボードが拒否しました: ") + ReasonInWords(p.code, en);
}

Outcome SubmitAndWait(net::Client& http, const std::string& base, const std::string& name,
                      std::string recording, int waitMs) {
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    const net::Response sent = http.Wait(http.Send(SubmitRequest(http, base, name, std::move(recording))));
    // A failed submission returns with submitted false and the problem set.
    if (!ReadSubmitted(sent, &out.verdict.id, &out.problem)) return out;
    out.submitted = true;
    // Verification takes milliseconds for most games; the first looks come soon, then less often.
    for (int delay = 50;; delay = std::min(delay * 2, 1000)) {
        const int64_t spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (spent >= waitMs) break;
        // The sleep is cut to the time left, so the last look comes at about waitMs, not up to a
        // second after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(delay, waitMs - spent)));
        Verdict v;
        Problem problem;
        if (!ReadGame(http.Wait(http.Send(GameRequest(base, out.verdict.id))), &v, &problem)) {
            // Only "unreachable" is retried, until time runs out; any other problem ends the wait
            // with submitted true and the verdict still Pending.
            if (problem.code == "unreachable") continue;  // a moment's trouble; the game is stored
            out.problem = problem;
            return out;
        }
        // Each read replaces the verdict, so one still pending when time ends comes back as
        // Pending.
        out.verdict = v;
        if (v.status != Verdict::Status::Pending) break;
    }
    return out;
}

}  // namespace orbiline::board
