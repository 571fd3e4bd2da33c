// Where the board keeps its tickets and games: a backend (SQLite, PostgreSQL) implements it.
// Every method may be called from several threads; each opens what it needs.
#pragma once

#include "board/types.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

class Store {
public:
    virtual ~Store() = default;

    virtual void add_ticket(const Ticket& ticket) = 0;
    virtual std::optional<Ticket> ticket(const std::string& id) = 0;

    // Durable when it returns: the id of the new pending game.
    virtual int64_t add_game(const std::string& name, const std::string& ticket, int64_t submitted_ms,
                             std::string_view body) = 0;
    // Takes the oldest pending game, or one whose claim is older than stale_before_ms (its
    // server died), for `worker`; each claim counts an attempt.
    virtual std::optional<Claimed> claim(const std::string& worker, int64_t now_ms,
                                         int64_t stale_before_ms) = 0;
    // The ticket spent by `game` (again, if it already was by the same game); false when
    // another game spent it first.
    virtual bool spend_ticket(const std::string& ticket, int64_t game) = 0;
    // Stores the verdict of a claimed game and returns it: a verified game whose inputs a
    // verified game already has is stored rejected as `duplicate`.
    virtual Verdict finish(int64_t game, std::optional<Mode> mode, const Verdict& verdict) = 0;

    virtual std::optional<Game> game(int64_t id) = 0;
    virtual std::optional<std::string> recording(int64_t id) = 0;  // verified games only
    virtual std::vector<Entry> board(Mode mode, int limit) = 0;

    // For reverify: the verified games, oldest first, and a changed verdict stored.
    virtual std::vector<int64_t> verified_ids() = 0;
    virtual std::optional<std::string> body(int64_t id) = 0;
    virtual void replace_verdict(int64_t id, const Verdict& verdict) = 0;
};

}  // namespace board
