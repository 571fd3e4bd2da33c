// The ranked client's HTTP and the board's answers, against a small board of the test's own on
// the loopback address: what is read from each answer, the errors, and that no answer ever
// keeps the caller waiting past its time-out.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/board/board_client.hpp"

namespace orbiline::board {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds elapsed on the steady clock since t. The time-out bounds below are measured
// with it, so a wall-clock change cannot shift them.
int64_t MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// A real httplib server on a free loopback port, listening on its own thread from SetUp until
// TearDown. Each test registers its handlers on the server, and clients reach it through base.
class FakeBoard : public ::testing::Test {
protected:
    void SetUp() override {
        // The system picks a free port, so parallel runs do not collide. A failed bind returns a
        // value that is not positive, which the assertion catches.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // After listen_after_bind starts, the loop below waits for is_running, so the test's first
        // request is not refused by a server that is not yet listening.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        base = "http://127.0.0.1:" + std::to_string(port);
    }
    void TearDown() override {
        // Release comes first so that any handler inside Hang returns within about 10 ms.
        // Otherwise stop and join could wait out its full 10 s.
        release = true;
        server.stop();
        thread.join();
    }
    // A handler that holds its answer until the test ends (or 10 s pass).
    void Hang(httplib::Response& res) {
        // 1000 sleeps of 10 ms give the 10 s bound. Release is checked before each sleep.
        for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("{}", "application/json");
    }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string base;
    // This flag is atomic because the test thread writes it and the server's handler threads read
    // it.
    std::atomic<bool> release{false};
};

TEST_F(FakeBoard, TicketsAndTheirRefusals) {
    std::string mode;
    // The handler keeps the request body in mode. Any body containing "endless" gets a 429 with
    // Retry-After, and every other body gets a valid ticket.
    server.Post("/api/tickets", [&](const httplib::Request& req, httplib::Response& res) {
        mode = req.body;
        if (req.body.find("endless") != std::string::npos) {
            res.status = 429;
            res.set_header("Retry-After", "17");
            res.set_content(R"({"error":"rate_limited","message":"slow down"})", "application/json");
            return;
        }
        res.status = 201;
        res.set_content(
            R"({"ticket":"9f1c0e4b5d2a7c3e8b6f0a1d2c3e4f50","seed":"83a1f2c4d5e6b7a8",)"
            R"("mode":"normal","issued":"2026-12-14T18:04:05Z","expires":"2026-12-14T21:04:05Z"})",
            "application/json");
    });
    net::Client http;
    ASSERT_EQ(http.Unavailable(), "");
    Ticket ticket;
    Problem problem;
    // Send returns a request id and Wait blocks until its response is in. ReadTicket then fills
    // either the ticket or the problem and returns which one it filled.
    ASSERT_TRUE(ReadTicket(http.Wait(http.Send(TicketRequest(base, "normal"))), &ticket, &problem))
        << problem.message;
    EXPECT_EQ(mode, R"({"mode":"normal"})");
    EXPECT_EQ(ticket.id, "9f1c0e4b5d2a7c3e8b6f0a1d2c3e4f50");
    // The seed arrives as 16 hex digits. 0x83 is above 0x7f, so the value exceeds INT64_MAX and
    // needs the full unsigned range.
    EXPECT_EQ(ticket.seed, 0x83a1f2c4d5e6b7a8ull) << "all 64 bits, the top one set";
    EXPECT_EQ(ticket.mode, "normal");
    EXPECT_EQ(ticket.expires, "2026-12-14T21:04:05Z");

    // The 429 answer's error field becomes problem.code, and its Retry-After header of 17 becomes
    // retryAfterSeconds.
    EXPECT_FALSE(ReadTicket(http.Wait(http.Send(TicketRequest(base, "endless"))), &ticket, &problem));
    EXPECT_EQ(problem.code, "rate_limited");
    EXPECT_EQ(problem.retryAfterSeconds, 17);
    EXPECT_EQ(ProblemText(problem, true),
              "The board refused: too many games from here just now; try again later");
}

// Answers a client must not take for a ticket or a verdict.
TEST_F(FakeBoard, AnswersNotUnderstood) {
    // Each case must read as bad_answer: text that is not JSON, an array, a 4-digit ticket, a
    // numeric seed, an unknown mode, and a 500 with an HTML page.
    const struct {
        int status;
        std::string body;
    } cases[] = {
        {201, "not json"},
        {201, R"(["a list"])"},
        {201, R"({"ticket":"9f1c","seed":"83a1f2c4d5e6b7a8","mode":"normal"})"},
        {201, R"({"ticket":"9f1c0e4b5d2a7c3e8b6f0a1d2c3e4f50","seed":12345,"mode":"normal"})"},
        {201, R"({"ticket":"9f1c0e4b5d2a7c3e8b6f0a1d2c3e4f50","seed":"83a1f2c4d5e6b7a8","mode":"hard"})"},
        {500, "<html>proxy error</html>"},
    };
    // The handler and the loop share which. This works because Wait blocks until each answer is
    // in, before the loop moves which on.
    size_t which = 0;
    server.Post("/api/tickets", [&](const httplib::Request&, httplib::Response& res) {
        res.status = cases[which].status;
        res.set_content(cases[which].body, "application/json");
    });
    net::Client http;
    for (which = 0; which < std::size(cases); ++which) {
        Ticket ticket;
        Problem problem;
        EXPECT_FALSE(ReadTicket(http.Wait(http.Send(TicketRequest(base, "normal"))), &ticket, &problem))
            << cases[which].body;
        EXPECT_EQ(problem.code, "bad_answer") << cases[which].body;
    }
}

TEST_F(FakeBoard, SubmissionThenVerdict) {
    std::string name, body, type;
    // Looks counts polls. The first two answers are pending and the third is verified, so a
    // correct client stops after exactly three GETs.
    int looks = 0;
    server.Post("/api/games", [&](const httplib::Request& req, httplib::Response& res) {
        name = req.get_param_value("name");
        body = req.body;
        type = req.get_header_value("Content-Type");
        res.status = 202;
        res.set_content(R"({"id":42,"status":"pending"})", "application/json");
    });
    server.Get("/api/games/42", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(++looks < 3 ? R"({"id":42,"status":"pending","name":"x","mode":"endless"})"
                                    : R"({"id":42,"status":"verified","name":"x","mode":"endless",)"
                                      R"("score":12340,"frames":9876,"ending":"gameover","rank":3})",
                        "application/json");
    });
    net::Client http;
    // The body is over 100 KB, so the equality check below shows it is sent whole, not cut.
    const std::string recording =
        std::string("recording 1 1.0.0\n0 down Z\n") + std::string(100000, '#') + "\n";
    // The name holds &, =, / and a non-ASCII letter, each of which must survive the query string's
    // encoding. 10000 is the wait bound in ms.
    const Outcome out = SubmitAndWait(http, base, "Ada & Bo=b/é", recording, 10000);
    ASSERT_TRUE(out.submitted) << out.problem.message;
    EXPECT_EQ(name, "Ada & Bo=b/é") << "the name reaches the board whole";
    EXPECT_EQ(body, recording);
    EXPECT_EQ(type, "text/plain");
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(out.verdict.status, Verdict::Status::Verified);
    EXPECT_EQ(out.verdict.rank, 3);
    EXPECT_EQ(out.verdict.score, 12340);
    EXPECT_EQ(VerdictText(out.verdict, true), "Ranked #3 on the endless board (score 12340)");
}

TEST_F(FakeBoard, RejectionsAndRefusalsInWords) {
    server.Post("/api/games", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("name") == "bad") {
            res.status = 400;
            res.set_content(R"({"error":"bad_name","message":"no"})", "application/json");
            return;
        }
        res.status = 202;
        res.set_content(R"({"id":7,"status":"pending"})", "application/json");
    });
    server.Get("/api/games/7", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":7,"status":"rejected","mode":"normal","reason":"check_failed","frame":120})",
                        "application/json");
    });
    net::Client http;
    // A 400 refusal of the submission leaves submitted false, with the board's error code kept.
    Outcome out = SubmitAndWait(http, base, "bad", "x", 5000);
    EXPECT_FALSE(out.submitted);
    EXPECT_EQ(out.problem.code, "bad_name");
    out = SubmitAndWait(http, base, "good", "x", 5000);
    ASSERT_TRUE(out.submitted);
    EXPECT_EQ(out.verdict.status, Verdict::Status::Rejected);
    EXPECT_EQ(VerdictText(out.verdict, true), "Not ranked: it does not replay to the same game (frame 120)");
    // With false, the same verdict is told in Japanese, frame number included.
    EXPECT_EQ(VerdictText(out.verdict, false),
              "ランキング外: 再生すると同じゲームになりません (120フレーム)");
    // A code the client does not know yet is still told, by its code.
    EXPECT_EQ(ReasonInWords("moon_phase", true), "the board gave the reason moon_phase");
}

// A verdict slow to come: the wait ends at its bound, with the game's id to look it up later.
TEST_F(FakeBoard, VerdictNotInTime) {
    server.Post("/api/games", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 202;
        res.set_content(R"({"id":9,"status":"pending"})", "application/json");
    });
    server.Get("/api/games/9", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":9,"status":"pending","mode":"normal"})", "application/json");
    });
    net::Client http;
    const auto start = Clock::now();
    // The verdict never leaves pending, so only the 600 ms bound ends the wait. The 1500 ms check
    // shows that polling does not overrun that bound by much.
    const Outcome out = SubmitAndWait(http, base, "Ada", "x", 600);
    EXPECT_LT(MsSince(start), 1500);
    ASSERT_TRUE(out.submitted);
    EXPECT_EQ(out.verdict.status, Verdict::Status::Pending);
    EXPECT_EQ(VerdictText(out.verdict, true), "Sent to the board as game 9; its verdict is not in yet");
}

// A board that takes the connection and never answers: the request ends at its own time-out,
// and the caller polling with Take is never held.
TEST_F(FakeBoard, SilentBoardTimesOutAndTakeNeverBlocks) {
    server.Post("/api/tickets", [&](const httplib::Request&, httplib::Response& res) { Hang(res); });
    net::Client http;
    net::Request request = TicketRequest(base, "normal");
    // This overrides the request's default time-out, so the wait ends in well under a second.
    request.timeoutMs = 400;
    const auto start = Clock::now();
    const uint64_t id = http.Send(request);
    int64_t longestTake = 0;
    std::optional<net::Response> answer;
    // Each Take returns empty until the answer is in. Only the inner Take is timed, and
    // longestTake keeps the slowest one. The 5 s assertion ends the loop if no answer ever comes.
    while (!(answer = http.Take(id))) {
        const auto before = Clock::now();
        answer = http.Take(id);
        longestTake = std::max(longestTake, MsSince(before));
        if (answer) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_LT(MsSince(start), 5000);
    }
    // A time-out arrives as an answer that was not answered, with a non-empty error, rather than
    // as an HTTP status.
    EXPECT_FALSE(answer->Answered());
    EXPECT_NE(answer->error, "");
    // The lower bound of 350 leaves 50 ms of slack under the 400 ms time-out. It shows the request
    // was not ended early.
    EXPECT_GE(MsSince(start), 350);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_LE(longestTake, 5);
}

// A client destroyed with a request under way cuts it short rather than waiting out its time-out.
TEST_F(FakeBoard, DestroyedClientDoesNotWaitForTheBoard) {
    server.Post("/api/tickets", [&](const httplib::Request&, httplib::Response& res) { Hang(res); });
    const auto start = Clock::now();
    {
        net::Client http;
        http.Send(TicketRequest(base, "normal"));  // 5 s time-out
        http.Send(TicketRequest(base, "normal"));  // still queued: dropped
        // The pause gives the first request time to reach the hanging handler before the client's
        // destructor runs at the end of the block.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(MsSince(start), 2000);
}

TEST(BoardClient, NothingListening) {
    // A port just bound and closed again: nobody listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 on the zeroed address lets the system choose a free port, which
    // getsockname then reads back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ::close(fd);
    // The socket is closed, so nothing listens on this port. A connect there is refused at once
    // rather than timing out.
    const int port = ntohs(address.sin_port);
    net::Client http;
    Ticket ticket;
    Problem problem;
    const auto start = Clock::now();
    EXPECT_FALSE(
        ReadTicket(http.Wait(http.Send(TicketRequest("http://127.0.0.1:" + std::to_string(port), "normal"))),
                   &ticket, &problem));
    EXPECT_EQ(problem.code, "unreachable");
    EXPECT_LT(MsSince(start), 1000) << "a refused connection is told at once";
    // rfind at position 0 returning 0 means the text begins with that prefix.
    EXPECT_EQ(ProblemText(problem, true).rfind("The board could not be reached: ", 0), 0u);
}

TEST(BoardClient, AddressesAndNames) {
    std::string why;
    // A trailing slash is dropped, and in the next case a doubled one as well.
    EXPECT_EQ(BaseUrl("http://127.0.0.1:8080/", &why), "http://127.0.0.1:8080");
    EXPECT_EQ(BaseUrl("https://board.example/orbiline//", &why), "https://board.example/orbiline");
    // These lack a scheme, use a scheme other than http(s), carry a query, hold a space, or are
    // empty. Each must give an empty URL together with a reason.
    for (const char* bad : {"127.0.0.1:8080", "ftp://x", "http://x/?a=1", "http://x y", ""}) {
        why.clear();
        EXPECT_EQ(BaseUrl(bad, &why), "") << bad;
        EXPECT_NE(why, "") << bad;
    }
    // "sixteen chars 16" is exactly 16 characters and "seventeen chars!!" is 17, so the pair pins
    // the length limit. Blank names and control characters are refused.
    for (const char* good : {"A", "Ada Lovelace", "ナナシ", "sixteen chars 16"})
        EXPECT_EQ(NameProblem(good), "") << good;
    for (const char* bad : {"", "   ", "seventeen chars!!", "tab\there", "bell\x07", "del\x7f"})
        EXPECT_NE(NameProblem(bad), "") << bad;
}

}  // namespace
}  // namespace orbiline::board

// Every code the board's API documents, as an error or as a reason, is told in words in both
// languages (the page uses the same table): none falls back to the bare code.
TEST(ReasonWords, EveryDocumentedCodeIsInWords) {
    // ORBILINE_SOURCE_DIR is a string macro, so it joins with the path literal at compile time.
    std::ifstream doc(ORBILINE_SOURCE_DIR "/docs/board.md");
    ASSERT_TRUE(doc) << "docs/board.md";
    std::stringstream text;
    text << doc.rdbuf();
    const std::string all = text.str();
    // Rows of the error table ("| 400 | `bad_mode` |") and of the reason table ("| `too_fast` | board |").
    const std::regex row(R"(\n\| (?:[0-9]{3} \| )?`([a-z_]+)` \| )");
    std::set<std::string> codes;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), row); it != std::sregex_iterator(); ++it)
        codes.insert((*it)[1]);
    // The column headings, if the pattern matches them, are not taken for codes.
    codes.erase("error");
    codes.erase("reason");
    // Without this floor, a pattern that matched nothing would let the loop below pass with no
    // checks at all.
    ASSERT_GE(codes.size(), 20u) << "the tables of docs/board.md were not found";
    for (const std::string& code : codes) {
        SCOPED_TRACE(code);
        // A code the client does not know is told by its own code, as the moon_phase check shows.
        // So text without the code means real words were found.
        EXPECT_EQ(orbiline::ReasonInWords(code, true).find(code), std::string::npos);
        EXPECT_EQ(orbiline::ReasonInWords(code, false).find(code), std::string::npos);
    }
}
