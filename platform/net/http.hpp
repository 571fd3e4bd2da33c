// HTTP requests for ranked play, made on a thread of their own so that no frame ever waits
// for the network. libcurl is loaded when the first client is made, not when the program
// starts: it brings some thirty libraries, and a game that never names a board never needs them.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orbiline::net {

struct Request {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::string body;         // POST only
    std::string contentType;  // POST only; "" for none
    int timeoutMs = 5000;     // the whole exchange
};

struct Response {
    long status = 0;  // 0: no answer came (error says why)
    std::string body;
    std::string error;  // "" when an answer came, whatever its status
    long retryAfterSeconds = -1;
    bool Answered() const { return status != 0; }
};

class Client {
public:
    // connectTimeoutMs bounds the connection of every request, on top of each request's own.
    explicit Client(int connectTimeoutMs = 2000);
    // Requests still waiting are dropped; one under way is cut short.
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // "" when libcurl could be loaded; else why not (every request then fails with it).
    const std::string& Unavailable() const { return unavailable_; }

    // Queues a request; the answer is taken with Take or Wait.
    uint64_t Send(Request request);
    // The answer when it has come; never blocks.
    std::optional<Response> Take(uint64_t id);
    // Blocks until the answer has come.
    Response Wait(uint64_t id);

    // `text` escaped for a URL's query (every byte but the unreserved ones as %XX).
    std::string Escape(const std::string& text) const;

private:
    void Work();
    Response Perform(const Request& request);

    int connectTimeoutMs_;
    std::string unavailable_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<uint64_t, Request>> queue_;
    std::map<uint64_t, Response> done_;
    uint64_t next_ = 1;
    bool stopping_ = false;
    std::atomic<bool> cut_{false};  // read by the transfer under way
    std::thread worker_;
};

}  // namespace orbiline::net
