/*
 * Serves the score board over HTTP. JSON endpoints give server info, issue tickets, take
 * recordings, read a game or its recording and list the board; an HTML board page and an optional
 * static site are served as well. Server::Impl holds the service, the store, two rate limiters and
 * the httplib server, and routes installs handlers that read from the store or call the service.
 * The constructor sets threads, limits, timeouts and socket options before installing the routes.
 * run binds, reports the port through its callback and then blocks serving until stop.
 */
#include "platform/http/server.hpp"

#include "board/names.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace http {
namespace {

using nlohmann::json;

// A fixed pool of threads and a bounded queue: when both are full the accepting thread
// waits, and further connections stay in the kernel's backlog.
class BoundedPool final : public httplib::TaskQueue {
public:
    // Starts every worker at once; each one runs work until shutdown.
    BoundedPool(int threads, int waiting) : most_waiting_(static_cast<size_t>(waiting)) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() override { shutdown(); }
    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        // Blocks the caller, the accepting thread, while most_waiting_ tasks are already queued;
        // stopping also releases it.
        room_.wait(lock, [&] { return tasks_.size() < most_waiting_ || stopping_; });
        tasks_.push_back(std::move(fn));
        ready_.notify_one();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            // A second call returns here, so the destructor after an explicit shutdown does not
            // join the threads again.
            if (stopping_) return;
            stopping_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        // Joining waits for the queued tasks too, because a worker leaves work only once the queue
        // is empty.
        for (auto& t : threads_) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !tasks_.empty() || stopping_; });
                // A worker woken with tasks left keeps running them even while stopping, and exits
                // only on an empty queue.
                if (tasks_.empty()) return;
                fn = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Frees one place for a blocked enqueue, and the task then runs outside the lock.
            room_.notify_one();
            fn();
        }
    }
    size_t most_waiting_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

// Compact output; invalid UTF-8 inside strings is replaced instead of making dump throw.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// Marks every JSON answer not to be cached.
void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(dump(body), "application/json");
}

void error(httplib::Response& res, int status, const std::string& code, const std::string& message) {
    answer(res, status, json{{"error", code}, {"message", message}});
}

// Accepts only 1 to 15 ASCII digits, so the value stays below 10^15 and cannot overflow int64_t.
// Signs, spaces and an empty string give nullopt.
std::optional<int64_t> parse_id(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Sent with the HTML board page: it loads nothing from anywhere, allows only inline style, and
// forbids framing, base URLs and form targets.
const char* page_policy =
    "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; base-uri 'none'; form-action "
    "'none'";

}  // namespace

struct Server::Impl {
    // The limiters read the member options, which is declared before them and already holds the
    // moved-in value, while o is moved-from by then.
    Impl(board::Service& s, board::Store& st, Options o)
        : service(s),
          store(st),
          options(std::move(o)),
          tickets(options.ticket_rate),
          submissions(options.submit_rate) {}

    board::Service& service;
    board::Store& store;
    Options options;
    board::RateLimiter tickets;
    board::RateLimiter submissions;
    httplib::Server server;

    // Uses X-Forwarded-For only when the peer is one of options.trusted_proxies, and then only its
    // last entry, trimmed of spaces and tabs, so "a, b" yields "b". An empty header or a blank
    // last entry falls back to the peer address.
    std::string client(const httplib::Request& req) const {
        for (const auto& proxy : options.trusted_proxies) {
            if (req.remote_addr != proxy) continue;
            std::string forwarded = req.get_header_value("X-Forwarded-For");
            if (forwarded.empty()) break;
            auto comma = forwarded.rfind(',');
            std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
            auto first = last.find_first_not_of(" \t");
            auto end = last.find_last_not_of(" \t");
            if (first != std::string::npos) return last.substr(first, end - first + 1);
            break;
        }
        return req.remote_addr;
    }

    bool limited(board::RateLimiter& limiter, const httplib::Request& req, httplib::Response& res) {
        // take returns how long to wait, and 0 lets the request go ahead. The same number goes
        // into Retry-After and into the message, in seconds.
        int64_t wait = limiter.take(client(req), service.now_ms());
        if (wait == 0) return false;
        res.set_header("Retry-After", std::to_string(wait));
        error(res, 429, "rate_limited",
              "too many requests from this address; try again in " + std::to_string(wait) + " s");
        return true;
    }

    // Score, frames, ending, rank and build appear only for a verified game, and reason, frame and
    // build only for a rejected one; any other status gets the common fields alone.
    json game_json(const board::Game& g) const {
        json j{{"id", g.id},
               {"status", board::status_name(g.verdict.status)},
               {"name", g.name},
               {"mode", g.mode ? json(board::mode_name(*g.mode)) : json(nullptr)},
               {"submitted", board::iso_date(g.submitted_ms)}};
        if (g.verdict.status == board::Status::Verified) {
            j["score"] = g.verdict.score;
            j["frames"] = g.verdict.frames;
            j["ending"] = g.verdict.ending;
            j["rank"] = g.rank;
            j["build"] = g.verdict.build;
        } else if (g.verdict.status == board::Status::Rejected) {
            j["reason"] = g.verdict.reason;
            j["frame"] = g.verdict.frame ? json(*g.verdict.frame) : json(nullptr);
            j["build"] = g.verdict.build;
        }
        return j;
    }

    // Always lists up to 100 entries and links to the other mode. Names pass through html_escape;
    // every other inserted value is a number, a date or a mode name.
    std::string board_page(board::Mode mode) const {
        auto entries = store.board(mode, 100);
        std::string other = mode == board::Mode::Normal ? "endless" : "normal";
        std::string html =
            "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width\">"
            "<title>Orbiline board: ";
        html += board::mode_name(mode);
        html +=
            "</title><style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}"
            "td,th{padding:.2em "
            ".8em;text-align:left}td.n{text-align:right}</style></head><body>\n<h1>Orbiline: ";
        html += board::mode_name(mode);
        html += " mode</h1>\n<p><a href=\"/board?mode=" + other + "\">" + other + " mode</a></p>\n";
        html +=
            "<table>\n<tr><th>Rank</th><th>Name</th><th>Score</th><th>Frames</th><th>Date</th><th>Recording</"
            "th></tr>\n";
        for (const auto& e : entries) {
            html += "<tr><td class=\"n\">" + std::to_string(e.rank) + "</td><td>" +
                    board::html_escape(e.name) + "</td><td class=\"n\">" + std::to_string(e.score) +
                    "</td><td class=\"n\">" + std::to_string(e.frames) + "</td><td>" +
                    board::iso_date(e.submitted_ms) + "</td><td><a href=\"/api/games/" +
                    std::to_string(e.id) + "/recording\">recording</a></td></tr>\n";
        }
        html += "</table>\n</body></html>\n";
        return html;
    }

    void routes() {
        server.Get("/api/info", [this](const httplib::Request&, httplib::Response& res) {
            const auto& c = service.config();
            answer(res, 200,
                   json{{"board", true},
                        {"version", ORBILINE_VERSION},
                        {"build", service.build()},
                        {"modes", {"normal", "endless"}},
                        {"limits",
                         {{"body_bytes", c.max_body},
                          {"max_frames", c.max_frames},
                          {"name_chars", board::max_name_chars},
                          {"ticket_seconds", c.ticket_ms / 1000},
                          {"slack_ms", c.slack_ms},
                          {"board_limit", 100}}}});
        });

        server.Post("/api/tickets", [this](const httplib::Request& req, httplib::Response& res) {
            // The false argument makes parse return a discarded value instead of throwing; that
            // value fails is_object and the request gets a 400.
            auto body = json::parse(req.body, nullptr, false);
            if (!body.is_object())
                return error(res, 400, "bad_request",
                             "the body must be a JSON object such as {\"mode\": \"normal\"}");
            std::optional<board::Mode> mode;
            if (body.contains("mode") && body["mode"].is_string())
                mode = board::parse_mode(body["mode"].get<std::string>());
            if (!mode) return error(res, 400, "bad_mode", "mode must be \"normal\" or \"endless\"");
            // Checked only after the body and mode are valid, so malformed requests do not use up
            // an address's allowance.
            if (limited(tickets, req, res)) return;
            auto t = service.issue_ticket(*mode);
            answer(res, 201,
                   json{{"ticket", t.id},
                        {"seed", t.seed},
                        {"mode", board::mode_name(t.mode)},
                        {"issued", board::iso_date(t.issued_ms)},
                        {"expires", board::iso_date(t.expires_ms)}});
        });

        // Takes a ContentReader so the handler can refuse before any of the body is read, and then
        // read it under its own size and time limits.
        server.Post("/api/games", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
            // Refused before the body is read: the connection closes rather than read it.
            auto refuse = [&](int status, const std::string& code, const std::string& message) {
                res.set_header("Connection", "close");
                error(res, status, code, message);
            };
            // The name comes from the query string, since the body holds the recording.
            std::string name = req.get_param_value("name");
            if (!board::valid_name(name))
                return refuse(400, "bad_name",
                              "a name is 1 to 16 printable characters, with no control or format characters");
            const auto max = static_cast<size_t>(service.config().max_body);
            // A missing header skips this check and a non-numeric one reads as 0; the reader below
            // enforces the size limit either way.
            if (req.has_header("Content-Length") &&
                std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) > max)
                return refuse(413, "too_large", "a recording is at most " + std::to_string(max) + " bytes");
            if (limited(submissions, req, res)) {
                // Closes the connection so the unread body is not taken for the next request.
                res.set_header("Connection", "close");
                return;
            }
            std::string body;
            bool too_large = false, too_slow = false;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.body_timeout_s);
            // Returning false stops the read and makes reader return false. The size test runs
            // first, so an oversized chunk reports 413 even past the deadline.
            bool whole = reader([&](const char* data, size_t length) {
                if (body.size() + length > max) {
                    too_large = true;
                    return false;
                }
                if (std::chrono::steady_clock::now() > deadline) {
                    too_slow = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
            if (too_large)
                return refuse(413, "too_large", "a recording is at most " + std::to_string(max) + " bytes");
            if (too_slow || !whole)
                return refuse(408, "bad_request", "the body did not arrive whole in time");
            // An empty body is refused without closing, since nothing is left unread.
            if (body.empty()) return error(res, 400, "bad_request", "the body must be a ranked recording");
            int64_t id = service.submit(name, body);
            res.set_header("Location", "/api/games/" + std::to_string(id));
            // 202 with a Location header: the game is accepted but not yet verified, and its
            // status can be polled at that path.
            answer(res, 202, json{{"id", id}, {"status", "pending"}});
        });

        // httplib matches the whole path, so this route does not take the /recording path below.
        server.Get(R"(/api/games/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            // An id that is not 1 to 15 digits gets the same 404 as an unknown game.
            auto id = parse_id(req.matches[1]);
            auto g = id ? store.game(*id) : std::nullopt;
            if (!g) return error(res, 404, "not_found", "no such game");
            answer(res, 200, game_json(*g));
        });

        server.Get(R"(/api/games/([^/]+)/recording)",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       auto id = parse_id(req.matches[1]);
                       auto body = id ? store.recording(*id) : std::nullopt;
                       if (!body) return error(res, 404, "not_found", "no verified game with that id");
                       // inline lets a browser show the text while still naming a file, built from
                       // the id, for saving.
                       res.set_header("Content-Disposition",
                                      "inline; filename=\"orbiline-" + std::to_string(*id) + ".demo\"");
                       res.set_content(std::move(*body), "text/plain; charset=utf-8");
                   });

        server.Get("/api/board", [this](const httplib::Request& req, httplib::Response& res) {
            auto mode = board::parse_mode(req.has_param("mode") ? req.get_param_value("mode") : "normal");
            if (!mode) return error(res, 400, "bad_mode", "mode must be \"normal\" or \"endless\"");
            // Defaults to 20 and is capped at 100, so limit=500 gives 100, while 0, signs or
            // non-digits give a 400.
            int64_t limit = 20;
            if (req.has_param("limit")) {
                auto n = parse_id(req.get_param_value("limit"));
                if (!n || *n < 1) return error(res, 400, "bad_request", "limit must be a positive integer");
                limit = std::min<int64_t>(*n, 100);
            }
            json entries = json::array();
            for (const auto& e : store.board(*mode, static_cast<int>(limit)))
                entries.push_back(json{{"id", e.id},
                                       {"rank", e.rank},
                                       {"name", e.name},
                                       {"score", e.score},
                                       {"frames", e.frames},
                                       {"date", board::iso_date(e.submitted_ms)}});
            answer(res, 200, json{{"mode", board::mode_name(*mode)}, {"entries", entries}});
        });

        // Only the HTML page gets the content policy. An unknown mode still answers in JSON.
        server.Get("/board", [this](const httplib::Request& req, httplib::Response& res) {
            auto mode = board::parse_mode(req.has_param("mode") ? req.get_param_value("mode") : "normal");
            if (!mode) return error(res, 400, "bad_mode", "mode must be \"normal\" or \"endless\"");
            res.set_header("Content-Security-Policy", page_policy);
            res.set_header("Cache-Control", "no-store");
            res.set_content(board_page(*mode), "text/html; charset=utf-8");
        });

        // Fills in a body only for errors that no handler wrote: a 429 left empty stays empty, and
        // statuses other than 404 and 413 get a generic bad_request body.
        server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;
            switch (res.status) {
                case 404: error(res, 404, "not_found", "no such page"); break;
                case 413: error(res, 413, "too_large", "the body is too large"); break;
                case 429: break;
                default: error(res, res.status, "bad_request", "the request could not be read");
            }
        });
        // Logs the exception text to stderr and answers a generic 500, so the text never reaches
        // the client.
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
                std::string what = "internal error";
                try {
                    std::rethrow_exception(e);
                } catch (const std::exception& ex) {
                    what = ex.what();
                } catch (...) {
                }
                std::fprintf(stderr, "orbiline-board: %s\n", what.c_str());
                error(res, 500, "internal", "the server failed; try again later");
            });
    }
};

Server::Server(board::Service& service, board::Store& store, Options options)
    : impl_(new Impl(service, store, std::move(options))) {
    auto& s = impl_->server;
    const auto& o = impl_->options;
    int threads = o.threads, waiting = o.waiting;
    // httplib calls this to make its queue, so every connection's handler runs on a BoundedPool of
    // the configured size.
    s.new_task_queue = [threads, waiting] { return new BoundedPool(threads, waiting); };
    // Bodies longer than max_body are refused by httplib itself as well as by the submission
    // handler.
    s.set_payload_max_length(static_cast<size_t>(impl_->service.config().max_body));
    s.set_read_timeout(o.read_timeout_s, 0);
    s.set_write_timeout(o.read_timeout_s, 0);
    // A connection that says nothing waits no longer than a slow request would.
    s.set_keep_alive_timeout(std::min(o.keep_alive_s, o.read_timeout_s));
    // A kept-alive connection serves at most 100 requests before it closes.
    s.set_keep_alive_max_count(100);
    // Accepted sockets inherit the listening socket's options: without TCP_NODELAY a small
    // answer written in two parts waits for the client's delayed ACK (40 ms).
    s.set_socket_options([](int sock) {
        int yes = 1;
        // Lets the port be bound again right after a restart while old connections linger in
        // TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    });
    // Added to every response, JSON and HTML alike.
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Referrer-Policy", "no-referrer"}});
    s.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    // .demo files from the site are served as plain text, like the recording endpoint.
    s.set_file_extension_and_mimetype_mapping("demo", "text/plain");
    impl_->routes();
    // Serves files from o.site at the root only when a site folder is given.
    if (!o.site.empty()) s.set_mount_point("/", o.site);
}

Server::~Server() { delete impl_; }

// Port 0 asks the system for a free port. ready receives the port actually bound before
// listen_after_bind blocks, so the caller learns it even when the system chose it. Returns false
// when binding fails.
bool Server::run(const std::function<void(int port)>& ready) {
    auto& s = impl_->server;
    int port = impl_->options.port;
    if (port == 0)
        port = s.bind_to_any_port(impl_->options.host);
    else if (!s.bind_to_port(impl_->options.host, port))
        port = -1;
    if (port < 0) return false;
    ready(port);
    return s.listen_after_bind();
}

// Lets a run that is blocked serving return, called from another thread.
void Server::stop() { impl_->server.stop(); }

}  // namespace http
