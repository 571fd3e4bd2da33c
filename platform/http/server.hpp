// The board over HTTP (docs/board.md), on cpp-httplib.
#pragma once

#include "board/rate_limit.hpp"
#include "board/service.hpp"

#include <functional>
#include <string>
#include <vector>

namespace http {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;   // 0: any free port
    std::string site;  // static files at /, none when empty
    std::vector<std::string> trusted_proxies;
    int threads = 64;         // connections served at once
    int waiting = 192;        // accepted connections waiting for a thread
    int read_timeout_s = 10;  // each part of a request
    int body_timeout_s = 30;  // a whole body
    int keep_alive_s = 5;     // idle between requests
    board::Rate ticket_rate;
    board::Rate submit_rate;
};

// Serves until stop() is called from another thread; `ready` gets the bound port.
class Server {
public:
    Server(board::Service& service, board::Store& store, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    // False when the address cannot be bound.
    bool run(const std::function<void(int port)>& ready);
    void stop();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace http
