// The board in PostgreSQL: several servers share one database and one queue; a game is
// claimed by one of them with FOR UPDATE SKIP LOCKED.
#include "platform/store/open_store.hpp"

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace store {
namespace {

using board::Claimed;
using board::Entry;
using board::Game;
using board::Mode;
using board::Status;
using board::Ticket;
using board::Verdict;

// Run as one multi-statement string, and every statement is IF NOT EXISTS, so running it on an
// existing database changes nothing. The partial games_queue index covers the rows claim looks
// for, games_board matches the board's ORDER BY, and games_inputs lets at most one verified game
// hold given inputs.
const char* schema = R"(
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY, seed TEXT NOT NULL, mode TEXT NOT NULL,
  issued BIGINT NOT NULL, expires BIGINT NOT NULL, used_by BIGINT);
CREATE TABLE IF NOT EXISTS games (
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, ticket TEXT NOT NULL,
  submitted BIGINT NOT NULL, body BYTEA NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending', claimed_by TEXT, claimed_at BIGINT,
  attempts INTEGER NOT NULL DEFAULT 0, mode TEXT, score BIGINT, frames BIGINT, ending TEXT,
  reason TEXT, frame BIGINT, inputs TEXT, build TEXT, judged BIGINT);
CREATE INDEX IF NOT EXISTS games_queue ON games(id) WHERE status IN ('pending', 'running');
CREATE INDEX IF NOT EXISTS games_board ON games(mode, score DESC, frames, id) WHERE status = 'verified';
CREATE UNIQUE INDEX IF NOT EXISTS games_inputs ON games(inputs) WHERE status = 'verified';
)";

// A parameter: text, binary (bytea) or NULL.
struct Param {
    // A bare nullptr sends SQL NULL, and so does a null const char*; write_verdict relies on this
    // for an absent mode or an empty reason.
    Param(std::nullptr_t) : null(true) {}
    Param(const std::string& s) : text(s) {}
    Param(const char* s) : null(s == nullptr), text(s ? s : "") {}
    Param(int64_t v) : text(std::to_string(v)) {}
    // An empty optional becomes NULL, a present one its decimal text.
    Param(std::optional<int64_t> v) : null(!v), text(v ? std::to_string(*v) : "") {}
    // Only the view is kept, not a copy, so the bytes must stay alive until the must call that
    // sends them returns. It starts from the null constructor and then clears null.
    static Param binary(std::string_view v) {
        Param p(nullptr);
        p.null = false;
        p.view = v;
        p.is_binary = true;
        return p;
    }
    bool null = false;
    bool is_binary = false;
    std::string text;
    std::string_view view;
};

// Owns one PGresult and frees it with PQclear when destroyed; rows and columns are zero-based.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    int rows() const { return PQntuples(r_.get()); }
    bool null(int row, int col) const { return PQgetisnull(r_.get(), row, col); }
    // Uses the reported length, so binary values that hold zero bytes are kept whole.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(r_.get(), row, col), PQgetlength(r_.get(), row, col));
    }
    // Parses the text form, so a NULL value, read as an empty string, gives 0. In a binary result
    // this parse does not apply, which is why claim decodes its integers itself.
    int64_t integer(int row, int col) const {
        return std::strtoll(PQgetvalue(r_.get(), row, col), nullptr, 10);
    }
    // The number of rows touched by the last INSERT, UPDATE or DELETE, taken from libpq's count
    // string.
    int64_t changed() const { return std::strtoll(PQcmdTuples(r_.get()), nullptr, 10); }

private:
    struct Clear {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    std::unique_ptr<PGresult, Clear> r_;
};

// Throws with the connection's message for any status other than a finished command or a row set.
// It frees the result first, since the caller never gets to own it.
void check(PGconn* c, PGresult* raw) {
    auto status = PQresultStatus(raw);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::string message = PQerrorMessage(c);
        PQclear(raw);
        throw std::runtime_error("postgresql: " + message);
    }
}

// Runs one parameterised statement and returns its rows, throwing runtime_error on failure. With
// binary_result every column comes in binary form: bytea as raw bytes and integers as big-endian
// fixed-width values.
Result must(PGconn* c, const char* sql, const std::vector<Param>& params = {}, bool binary_result = false) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params) {
        // The three arrays are parallel, one slot per $n. Text values are sent NUL-terminated from
        // c_str, binary ones by pointer and length.
        values.push_back(p.null ? nullptr : p.is_binary ? p.view.data() : p.text.c_str());
        lengths.push_back(p.null        ? 0
                          : p.is_binary ? static_cast<int>(p.view.size())
                                        : static_cast<int>(p.text.size()));
        // Format 1 marks a binary parameter. The nullptr types below let the server infer each
        // parameter's type from the statement.
        formats.push_back(p.is_binary ? 1 : 0);
    }
    PGresult* raw = PQexecParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), binary_result ? 1 : 0);
    check(c, raw);
    return Result(raw);
}

// Each call leases a connection for its whole length, so several threads can use the store at
// once, each on its own connection.
class PostgresStore : public board::Store {
public:
    // Connects once and creates the schema; the connection joins the pool when the lease ends.
    explicit PostgresStore(const std::string& url) : url_(url) {
        Lease c(*this);
        // Servers starting together create the tables one at a time.
        must(c.db, "SELECT pg_advisory_lock(7400321)");
        try {
            // PQexec is used rather than must because a parameterless PQexec accepts several
            // statements in one string.
            PGresult* raw = PQexec(c.db, schema);
            check(c.db, raw);
            PQclear(raw);
        } catch (...) {
            // The advisory lock belongs to the session, not to a transaction. It must be released
            // here before rethrowing, or the pooled connection would keep holding it.
            PQclear(PQexec(c.db, "SELECT pg_advisory_unlock(7400321)"));
            throw;
        }
        must(c.db, "SELECT pg_advisory_unlock(7400321)");
    }
    ~PostgresStore() override {
        for (auto* db : idle_) PQfinish(db);
    }

    void add_ticket(const Ticket& t) override {
        Lease c(*this);
        must(c.db, "INSERT INTO tickets (id, seed, mode, issued, expires) VALUES ($1, $2, $3, $4, $5)",
             {t.id, t.seed, board::mode_name(t.mode), t.issued_ms, t.expires_ms});
    }

    // Returns nullopt when no ticket has this id. A mode that parse_mode does not accept reads as
    // Normal.
    std::optional<Ticket> ticket(const std::string& id) override {
        Lease c(*this);
        auto r = must(c.db, "SELECT id, seed, mode, issued, expires FROM tickets WHERE id = $1", {id});
        if (r.rows() == 0) return std::nullopt;
        Ticket t;
        t.id = r.text(0, 0);
        t.seed = r.text(0, 1);
        t.mode = board::parse_mode(r.text(0, 2)).value_or(Mode::Normal);
        t.issued_ms = r.integer(0, 3);
        t.expires_ms = r.integer(0, 4);
        return t;
    }

    // Writes only the name, ticket, time and body. The column defaults set status to 'pending' and
    // attempts to 0, which puts the game in claim's queue. Returns the id BIGSERIAL gave it.
    int64_t add_game(const std::string& name, const std::string& ticket, int64_t submitted_ms,
                     std::string_view body) override {
        Lease c(*this);
        auto r = must(
            c.db, "INSERT INTO games (name, ticket, submitted, body) VALUES ($1, $2, $3, $4) RETURNING id",
            {name, ticket, submitted_ms, Param::binary(body)});
        return r.integer(0, 0);
    }

    // Takes the oldest game by id that is pending, or that is running but was claimed before
    // stale_before_ms. It marks that game running for this worker and counts one more attempt.
    // SKIP LOCKED lets a server pass over a row another server's claim has locked, so two servers
    // never take the same game at once.
    std::optional<Claimed> claim(const std::string& worker, int64_t now_ms,
                                 int64_t stale_before_ms) override {
        Lease c(*this);
        auto r = must(
            c.db,
            "UPDATE games SET status = 'running', claimed_by = $1, claimed_at = $2, attempts = attempts + 1 "
            "WHERE id = (SELECT id FROM games WHERE status = 'pending' OR "
            "(status = 'running' AND claimed_at < $3) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
            "RETURNING id, ticket, submitted, body",
            {worker, now_ms, stale_before_ms}, true);
        if (r.rows() == 0) return std::nullopt;
        // Binary results: the integers come big-endian.
        auto be = [&](int col) {
            std::string bytes = r.text(0, col);
            int64_t v = 0;
            // Folds the 8 bytes most significant first: 00 00 00 00 00 00 01 2C gives 0x12C, which
            // is 300.
            for (unsigned char b : bytes) v = (v << 8) | b;
            return v;
        };
        // Columns 0 and 2 are the BIGINT id and submitted; ticket and body are taken as their raw
        // bytes.
        return Claimed{be(0), r.text(0, 1), be(2), r.text(0, 3)};
    }

    // True when the ticket was unused or already spent by this same game, so a game judged again
    // still gets true. False when another game spent it or the id is unknown.
    bool spend_ticket(const std::string& ticket, int64_t game) override {
        Lease c(*this);
        auto r =
            must(c.db, "UPDATE tickets SET used_by = $1 WHERE id = $2 AND (used_by IS NULL OR used_by = $1)",
                 {game, ticket});
        return r.changed() == 1;
    }

    // Writes the verdict in one transaction. A verified verdict whose inputs another verified game
    // already holds becomes a rejection with reason "duplicate", and the verdict returned is the
    // one written.
    Verdict finish(int64_t game, std::optional<Mode> mode, const Verdict& verdict) override {
        Lease c(*this);
        Verdict v = verdict;
        must(c.db, "BEGIN");
        try {
            if (v.status == Status::Verified) {
                // One finish at a time for the same inputs, across servers.
                must(c.db, "SELECT pg_advisory_xact_lock(hashtext($1))", {v.inputs});
                // The lock is released at COMMIT or ROLLBACK; inputs whose hashtext values collide
                // only wait for each other. While it is held, this check and the write below
                // cannot interleave with another server's for the same inputs.
                auto dup =
                    must(c.db, "SELECT 1 FROM games WHERE status = 'verified' AND inputs = $1 AND id <> $2",
                         {v.inputs, game});
                if (dup.rows() > 0) {
                    v.status = Status::Rejected;
                    v.reason = "duplicate";
                }
            }
            // Only a game still marked running is updated. When none matches, nothing is written,
            // yet v is still returned.
            write_verdict(c.db, game, mode, v, "AND status = 'running'");
            must(c.db, "COMMIT");
        } catch (...) {
            // The rollback's own result is discarded, so the original exception is the one
            // rethrown.
            PQclear(PQexec(c.db, "ROLLBACK"));
            throw;
        }
        return v;
    }

    // Returns nullopt for an unknown id. Any status other than verified or rejected, pending and
    // running alike, is reported as Pending. NULL score, frames and text columns read as 0 or
    // empty.
    std::optional<Game> game(int64_t id) override {
        Lease c(*this);
        auto r =
            must(c.db,
                 "SELECT id, name, ticket, submitted, mode, status, score, frames, ending, reason, frame, "
                 "inputs, build FROM games WHERE id = $1",
                 {id});
        if (r.rows() == 0) return std::nullopt;
        Game g;
        g.id = r.integer(0, 0);
        g.name = r.text(0, 1);
        g.ticket = r.text(0, 2);
        g.submitted_ms = r.integer(0, 3);
        if (!r.null(0, 4)) g.mode = board::parse_mode(r.text(0, 4));
        std::string status = r.text(0, 5);
        g.verdict.status = status == "verified"   ? Status::Verified
                           : status == "rejected" ? Status::Rejected
                                                  : Status::Pending;
        g.verdict.score = r.integer(0, 6);
        g.verdict.frames = r.integer(0, 7);
        g.verdict.ending = r.text(0, 8);
        g.verdict.reason = r.text(0, 9);
        if (!r.null(0, 10)) g.verdict.frame = r.integer(0, 10);
        g.verdict.inputs = r.text(0, 11);
        g.verdict.build = r.text(0, 12);
        // The rank counts the verified games of the same mode that sort ahead in the board's
        // order, plus one. Example: others score 900, 800 in 50 frames, and 800 in 60 frames with
        // a lower id; this game, at 800 in 60 frames, has 3 ahead and so rank 4.
        if (g.verdict.status == Status::Verified && g.mode) {
            auto rank = must(c.db,
                             "SELECT COUNT(*) FROM games WHERE status = 'verified' AND mode = $1 AND "
                             "(score > $2 OR (score = $2 AND (frames < $3 OR (frames = $3 AND id < $4))))",
                             {board::mode_name(*g.mode), g.verdict.score, g.verdict.frames, g.id});
            g.rank = rank.integer(0, 0) + 1;
        }
        return g;
    }

    // Hands out a body only for a verified game; body() returns it whatever the status.
    std::optional<std::string> recording(int64_t id) override {
        Lease c(*this);
        // A binary result, so the bytea arrives as raw bytes rather than escaped text.
        auto r = must(c.db, "SELECT body FROM games WHERE id = $1 AND status = 'verified'", {id}, true);
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }

    // Ranks are positions in this list, from 1 upward. Tied scores still get distinct ranks,
    // broken by frames and then id, as in game().
    std::vector<Entry> board(Mode mode, int limit) override {
        Lease c(*this);
        auto r = must(
            c.db,
            "SELECT id, name, score, frames, submitted FROM games WHERE status = 'verified' AND mode = $1 "
            "ORDER BY score DESC, frames, id LIMIT $2",
            {board::mode_name(mode), int64_t{limit}});
        std::vector<Entry> out;
        for (int i = 0; i < r.rows(); ++i)
            out.push_back(Entry{r.integer(i, 0), i + 1, r.text(i, 1), r.integer(i, 2), r.integer(i, 3),
                                r.integer(i, 4)});
        return out;
    }

    // The ids of every verified game, in ascending order.
    std::vector<int64_t> verified_ids() override {
        Lease c(*this);
        auto r = must(c.db, "SELECT id FROM games WHERE status = 'verified' ORDER BY id");
        std::vector<int64_t> out;
        for (int i = 0; i < r.rows(); ++i) out.push_back(r.integer(i, 0));
        return out;
    }

    std::optional<std::string> body(int64_t id) override {
        Lease c(*this);
        auto r = must(c.db, "SELECT body FROM games WHERE id = $1", {id}, true);
        if (r.rows() == 0) return std::nullopt;
        return r.text(0, 0);
    }

    // Overwrites the verdict whatever the game's status and keeps the mode already stored. A
    // missing row, or a NULL or unrecognised mode, writes mode NULL.
    void replace_verdict(int64_t id, const Verdict& verdict) override {
        Lease c(*this);
        auto m = must(c.db, "SELECT mode FROM games WHERE id = $1", {id});
        std::optional<Mode> mode;
        if (m.rows() > 0 && !m.null(0, 0)) mode = board::parse_mode(m.text(0, 0));
        write_verdict(c.db, id, mode, verdict, "");
    }

private:
    // Updates one game's verdict columns. The only argument is SQL appended after the id
    // condition: finish uses it to limit the update to running games, and replace_verdict passes
    // "". judged comes from the server's clock in seconds since the epoch, not from the caller.
    static void write_verdict(PGconn* c, int64_t id, std::optional<Mode> mode, const Verdict& v,
                              const char* only) {
        std::string sql =
            "UPDATE games SET status = $1, mode = $2, score = $3, frames = $4, ending = $5, reason = $6, "
            "frame = $7, inputs = $8, build = $9, judged = extract(epoch from now())::bigint WHERE id = $10 ";
        sql += only;
        // An empty reason and an absent frame are stored as NULL.
        must(c, sql.c_str(),
             {board::status_name(v.status), mode ? board::mode_name(*mode) : nullptr, v.score, v.frames,
              v.ending, v.reason.empty() ? nullptr : v.reason.c_str(), v.frame, v.inputs, v.build, id});
    }

    // Opens a connection from the URL and throws with libpq's message when that fails; a failed
    // handle is still freed with PQfinish.
    PGconn* open() {
        PGconn* db = PQconnectdb(url_.c_str());
        if (PQstatus(db) != CONNECTION_OK) {
            std::string message = PQerrorMessage(db);
            PQfinish(db);
            throw std::runtime_error("cannot connect to PostgreSQL: " + message);
        }
        // Hides notices, such as those CREATE ... IF NOT EXISTS sends for objects that already
        // exist, which libpq would otherwise print to stderr.
        PQclear(PQexec(db, "SET client_min_messages = warning"));
        return db;
    }

    // Borrows a connection for one method: the idle one returned most recently, or a new one. The
    // pool never shrinks. It grows to the largest number of leases held at once, and the store's
    // destructor closes them all.
    struct Lease {
        explicit Lease(PostgresStore& s) : store(s) {
            {
                std::lock_guard lock(s.mutex_);
                // Only the pop happens under the mutex. Connecting and the status check run
                // outside it, so a slow connect does not hold up other threads.
                if (!s.idle_.empty()) {
                    db = s.idle_.back();
                    s.idle_.pop_back();
                }
            }
            // A connection the server lost is replaced.
            if (db && PQstatus(db) != CONNECTION_OK) {
                PQfinish(db);
                db = nullptr;
            }
            if (!db) db = s.open();
        }
        // Runs on every way out of a method, a throw included, so the connection always goes back
        // to the pool.
        ~Lease() {
            std::lock_guard lock(store.mutex_);
            store.idle_.push_back(db);
        }
        PostgresStore& store;
        PGconn* db = nullptr;
    };

    // The connection string handed to PQconnectdb for every new connection.
    std::string url_;
    // Guards idle_ only; connections in use are reached through their Lease.
    std::mutex mutex_;
    std::vector<PGconn*> idle_;
};

}  // namespace

// Connects and creates the schema before returning, and throws runtime_error when either step
// fails.
std::unique_ptr<board::Store> open_postgres(const std::string& url) {
    return std::make_unique<PostgresStore>(url);
}

}  // namespace store
