// The board in one SQLite file: WAL, so readers never wait for the writer; a busy timeout
// for the writers; a few connections shared by the threads.
#include "platform/store/open_store.hpp"

#include <sqlite3.h>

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

// The same tables as the PostgreSQL store. AUTOINCREMENT keeps a game id from being reused even
// after the highest row is deleted. The partial unique index lets at most one verified game hold
// given inputs.
const char* schema = R"(
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY, seed TEXT NOT NULL, mode TEXT NOT NULL,
  issued INTEGER NOT NULL, expires INTEGER NOT NULL, used_by INTEGER);
CREATE TABLE IF NOT EXISTS games (
  id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, ticket TEXT NOT NULL,
  submitted INTEGER NOT NULL, body BLOB NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending', claimed_by TEXT, claimed_at INTEGER,
  attempts INTEGER NOT NULL DEFAULT 0, mode TEXT, score INTEGER, frames INTEGER, ending TEXT,
  reason TEXT, frame INTEGER, inputs TEXT, build TEXT, judged INTEGER);
CREATE INDEX IF NOT EXISTS games_queue ON games(id) WHERE status IN ('pending', 'running');
CREATE INDEX IF NOT EXISTS games_board ON games(mode, score DESC, frames, id) WHERE status = 'verified';
CREATE UNIQUE INDEX IF NOT EXISTS games_inputs ON games(inputs) WHERE status = 'verified';
)";

// Prepares one statement and finalizes it when it goes out of scope. Bind indices are 1-based,
// column indices 0-based, and the binds chain.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // Throws with the connection's message when the SQL does not compile.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement& bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before step runs.
    Statement& bind(int i, const std::string& v) {
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // A null pointer binds SQL NULL; write_verdict uses this for an absent mode or an empty
    // reason.
    Statement& bind(int i, const char* v) {
        if (v)
            sqlite3_bind_text(stmt_, i, v, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // SQLITE_STATIC does not copy, so the viewed bytes must outlive the statement's last step.
    Statement& bind_blob(int i, std::string_view v) {
        sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_STATIC);
        return *this;
    }
    // An empty optional binds NULL, as for a verdict without a frame.
    Statement& bind_opt(int i, std::optional<int64_t> v) {
        if (v)
            sqlite3_bind_int64(stmt_, i, *v);
        else
            sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // True while there is a row.
    bool step() {
        // Any result other than a row or done throws, SQLITE_BUSY after the busy timeout included.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    // A NULL column reads as 0.
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    bool null(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    // Reads the column as a blob, so text and BLOB columns alike come back byte for byte, zero
    // bytes included. A NULL or empty column gives an empty string.
    std::string text(int col) {
        auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, sqlite3_column_bytes(stmt_, col)) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + message);
    }
}

// BEGIN IMMEDIATE takes the write lock at the start rather than at the first write. A
// transaction's reads and its write therefore cannot interleave with another connection's write,
// and a second writer waits on the busy timeout. If commit is never reached, the destructor rolls
// back and ignores any error.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { exec(db, "BEGIN IMMEDIATE"); }
    void commit() {
        exec(db_, "COMMIT");
        done_ = true;
    }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

class SqliteStore : public board::Store {
public:
    // Opens the first connection, runs the whole schema string on it and hands it to the pool.
    explicit SqliteStore(const std::string& path) : path_(path) {
        Lease c(*this);
        exec(c.db, schema);
        // A game claimed when the server stopped is taken again: one process owns this file.
        exec(c.db, "UPDATE games SET status = 'pending' WHERE status = 'running'");
    }
    ~SqliteStore() override {
        for (auto* db : idle_) sqlite3_close(db);
    }

    void add_ticket(const Ticket& t) override {
        Lease c(*this);
        Statement(c.db, "INSERT INTO tickets (id, seed, mode, issued, expires) VALUES (?, ?, ?, ?, ?)")
            .bind(1, t.id)
            .bind(2, t.seed)
            .bind(3, board::mode_name(t.mode))
            .bind(4, t.issued_ms)
            .bind(5, t.expires_ms)
            .step();
    }

    // Returns nullopt when no ticket has this id. A mode that parse_mode does not accept reads as
    // Normal.
    std::optional<Ticket> ticket(const std::string& id) override {
        Lease c(*this);
        Statement s(c.db, "SELECT id, seed, mode, issued, expires FROM tickets WHERE id = ?");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        Ticket t;
        t.id = s.text(0);
        t.seed = s.text(1);
        t.mode = board::parse_mode(s.text(2)).value_or(Mode::Normal);
        t.issued_ms = s.integer(3);
        t.expires_ms = s.integer(4);
        return t;
    }

    int64_t add_game(const std::string& name, const std::string& ticket, int64_t submitted_ms,
                     std::string_view body) override {
        Lease c(*this);
        // A game answered 202 survives a power cut too: its commit waits for the disk. The
        // queue's own changes need not (lost, a game is only verified again).
        exec(c.db, "PRAGMA synchronous = FULL");
        // Restores NORMAL on any way out of the method, a throw included. The setting belongs to
        // the connection, and the connection goes back to the pool for other calls.
        struct Normal {
            sqlite3* db;
            ~Normal() { sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr); }
        } normal{c.db};
        Statement s(c.db,
                    "INSERT INTO games (name, ticket, submitted, body) VALUES (?, ?, ?, ?) RETURNING id");
        // The body is bound without a copy; the caller's bytes stay alive until this method
        // returns, after the last step.
        s.bind(1, name).bind(2, ticket).bind(3, submitted_ms).bind_blob(4, body);
        if (!s.step()) throw std::runtime_error("sqlite: no id");
        int64_t id = s.integer(0);
        // Steps until done so the INSERT completes before the statement is finalized and the id is
        // returned.
        while (s.step()) {
        }
        return id;
    }

    // Takes the oldest game by id that is pending, or that is running but was claimed before
    // stale_before_ms. It gives the game to this worker and counts one more attempt. The IMMEDIATE
    // transaction lets only one connection choose and mark a game at a time, so two claims never
    // take the same one.
    std::optional<Claimed> claim(const std::string& worker, int64_t now_ms,
                                 int64_t stale_before_ms) override {
        Lease c(*this);
        Transaction tx(c.db);
        Statement s(
            c.db,
            "UPDATE games SET status = 'running', claimed_by = ?, claimed_at = ?, attempts = attempts + 1 "
            "WHERE id = (SELECT id FROM games WHERE status = 'pending' OR "
            "(status = 'running' AND claimed_at < ?) ORDER BY id LIMIT 1) "
            "RETURNING id, ticket, submitted, body");
        s.bind(1, worker).bind(2, now_ms).bind(3, stale_before_ms);
        std::optional<Claimed> out;
        if (s.step()) out = Claimed{s.integer(0), s.text(1), s.integer(2), s.text(3)};
        // Runs the statement to done before committing.
        while (s.step()) {
        }
        tx.commit();
        return out;
    }

    // True when the ticket was unused or already spent by this same game, so judging a game again
    // still returns true. False when another game holds it or the id is unknown.
    bool spend_ticket(const std::string& ticket, int64_t game) override {
        Lease c(*this);
        Statement s(c.db, "UPDATE tickets SET used_by = ? WHERE id = ? AND (used_by IS NULL OR used_by = ?)");
        // The game id is bound twice, since each ? is its own parameter.
        s.bind(1, game).bind(2, ticket).bind(3, game).step();
        // Counts the rows the UPDATE changed. The connection belongs to this lease alone, so no
        // other statement ran on it in between.
        return sqlite3_changes(c.db) == 1;
    }

    // The transaction makes the duplicate check and the write one step. A verified verdict whose
    // inputs another verified game holds becomes a rejection with reason "duplicate", and that
    // verdict is what is returned.
    Verdict finish(int64_t game, std::optional<Mode> mode, const Verdict& verdict) override {
        Lease c(*this);
        Transaction tx(c.db);
        Verdict v = verdict;
        if (v.status == Status::Verified) {
            // The unique index would refuse it too; asked first so the answer is a verdict.
            Statement dup(c.db, "SELECT 1 FROM games WHERE status = 'verified' AND inputs = ? AND id <> ?");
            dup.bind(1, v.inputs).bind(2, game);
            if (dup.step()) {
                v.status = Status::Rejected;
                v.reason = "duplicate";
            }
        }
        // Only a game still marked running is updated. Otherwise nothing is written, yet v is
        // still returned.
        write_verdict(c.db, game, mode, v, "AND status = 'running'");
        tx.commit();
        return v;
    }

    // Returns nullopt for an unknown id. Any status other than verified or rejected, running
    // included, reads as Pending. NULL score, frames and text columns read as 0 or empty.
    std::optional<Game> game(int64_t id) override {
        Lease c(*this);
        Statement s(c.db,
                    "SELECT id, name, ticket, submitted, mode, status, score, frames, ending, reason, frame, "
                    "inputs, build FROM games WHERE id = ?");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        Game g;
        g.id = s.integer(0);
        g.name = s.text(1);
        g.ticket = s.text(2);
        g.submitted_ms = s.integer(3);
        if (!s.null(4)) g.mode = board::parse_mode(s.text(4));
        std::string status = s.text(5);
        g.verdict.status = status == "verified"   ? Status::Verified
                           : status == "rejected" ? Status::Rejected
                                                  : Status::Pending;
        g.verdict.score = s.integer(6);
        g.verdict.frames = s.integer(7);
        g.verdict.ending = s.text(8);
        g.verdict.reason = s.text(9);
        if (!s.null(10)) g.verdict.frame = s.integer(10);
        g.verdict.inputs = s.text(11);
        g.verdict.build = s.text(12);
        if (g.verdict.status == Status::Verified && g.mode) {
            // Counts the verified games of the same mode that sort ahead in the board's order,
            // plus one. Example: others score 900, 800 in 50 frames, and 800 in 60 frames with a
            // lower id; this game, at 800 in 60 frames, has 3 ahead and so rank 4.
            Statement r(c.db,
                        "SELECT COUNT(*) FROM games WHERE status = 'verified' AND mode = ? AND "
                        "(score > ? OR (score = ? AND (frames < ? OR (frames = ? AND id < ?))))");
            // Score and frames are each bound twice, because a positional ? is never reused.
            r.bind(1, board::mode_name(*g.mode))
                .bind(2, g.verdict.score)
                .bind(3, g.verdict.score)
                .bind(4, g.verdict.frames)
                .bind(5, g.verdict.frames)
                .bind(6, g.id);
            // COUNT always yields exactly one row, so the step's result is not checked.
            r.step();
            g.rank = r.integer(0) + 1;
        }
        return g;
    }

    // Returns a recording only for a verified game; body() returns it at any status.
    std::optional<std::string> recording(int64_t id) override {
        Lease c(*this);
        Statement s(c.db, "SELECT body FROM games WHERE id = ? AND status = 'verified'");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    // Ranks are positions in the list, so equal scores get distinct ranks ordered by frames and
    // then id, matching game().
    std::vector<Entry> board(Mode mode, int limit) override {
        Lease c(*this);
        Statement s(
            c.db,
            "SELECT id, name, score, frames, submitted FROM games WHERE status = 'verified' AND mode = ? "
            "ORDER BY score DESC, frames, id LIMIT ?");
        s.bind(1, board::mode_name(mode)).bind(2, int64_t{limit});
        std::vector<Entry> out;
        while (s.step())
            out.push_back(Entry{s.integer(0), int64_t(out.size()) + 1, s.text(1), s.integer(2), s.integer(3),
                                s.integer(4)});
        return out;
    }

    // The ids of every verified game, in ascending order.
    std::vector<int64_t> verified_ids() override {
        Lease c(*this);
        Statement s(c.db, "SELECT id FROM games WHERE status = 'verified' ORDER BY id");
        std::vector<int64_t> out;
        while (s.step()) out.push_back(s.integer(0));
        return out;
    }

    // The stored body at any status; nullopt for an unknown id.
    std::optional<std::string> body(int64_t id) override {
        Lease c(*this);
        Statement s(c.db, "SELECT body FROM games WHERE id = ?");
        s.bind(1, id);
        if (!s.step()) return std::nullopt;
        return s.text(0);
    }

    // Overwrites the verdict whatever the status and keeps the stored mode. The transaction keeps
    // the read and the write together. A missing row, or a NULL or unrecognised mode, writes NULL.
    void replace_verdict(int64_t id, const Verdict& verdict) override {
        Lease c(*this);
        Transaction tx(c.db);
        std::optional<Mode> mode;
        {
            // Scoped so this statement is finalized before the write runs.
            Statement m(c.db, "SELECT mode FROM games WHERE id = ?");
            m.bind(1, id);
            if (m.step() && !m.null(0)) mode = board::parse_mode(m.text(0));
        }
        write_verdict(c.db, id, mode, verdict, "");
        tx.commit();
    }

private:
    // Updates one game's verdict columns. The only argument is SQL appended after the id
    // condition: "AND status = 'running'" from finish and "" from replace_verdict. judged is
    // SQLite's clock in seconds, given as text by strftime and stored as an integer by the INTEGER
    // column.
    static void write_verdict(sqlite3* db, int64_t id, std::optional<Mode> mode, const Verdict& v,
                              const char* only) {
        std::string sql =
            "UPDATE games SET status = ?, mode = ?, score = ?, frames = ?, ending = ?, reason = ?, "
            "frame = ?, inputs = ?, build = ?, judged = strftime('%s', 'now') WHERE id = ? ";
        sql += only;
        Statement s(db, sql.c_str());
        s.bind(1, board::status_name(v.status))
            .bind(2, mode ? board::mode_name(*mode) : nullptr)
            .bind(3, v.score)
            .bind(4, v.frames)
            .bind(5, v.ending)
            .bind(6, v.reason.empty() ? nullptr : v.reason.c_str())
            .bind_opt(7, v.frame)
            .bind(8, v.inputs)
            .bind(9, v.build)
            .bind(10, id)
            .step();
    }

    // Opens the file, creating it when absent, and throws with SQLite's message on failure; a null
    // handle is reported as out of memory.
    sqlite3* open() {
        sqlite3* db = nullptr;
        // NOMUTEX drops SQLite's own per-connection locking; each connection is used only by the
        // thread that holds its Lease.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("cannot open " + path_ + ": " + message);
        }
        // A writer that finds the file locked retries for up to 10 seconds before the call fails.
        sqlite3_busy_timeout(db, 10000);
        try {
            // WAL is recorded in the file itself, but synchronous and foreign_keys hold per
            // connection, so each new connection sets them. NORMAL is the level that add_game
            // raises and then restores.
            exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON");
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        return db;
    }

    // Borrows a connection for one method: the idle one returned most recently, or a new one
    // opened outside the mutex. The pool grows to the most leases held at once, and only the
    // store's destructor closes its connections.
    struct Lease {
        explicit Lease(SqliteStore& s) : store(s) {
            {
                std::lock_guard lock(s.mutex_);
                if (!s.idle_.empty()) {
                    db = s.idle_.back();
                    s.idle_.pop_back();
                }
            }
            if (!db) db = s.open();
        }
        // Runs on every way out of a method, a throw included, so the connection always goes back
        // to the pool.
        ~Lease() {
            std::lock_guard lock(store.mutex_);
            store.idle_.push_back(db);
        }
        SqliteStore& store;
        sqlite3* db = nullptr;
    };

    // The file every new connection opens.
    std::string path_;
    // Guards idle_ only.
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

}  // namespace

// Opens the file, creating it and the schema when absent, and throws runtime_error on failure.
std::unique_ptr<board::Store> open_sqlite(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace store
