// The board's storage: an SQLite file or a PostgreSQL database, chosen by --db.
#pragma once

#include "board/store.hpp"

#include <memory>
#include <string>

namespace store {

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else an SQLite file
// (created when absent). Throws std::runtime_error when it cannot.
std::unique_ptr<board::Store> open_store(const std::string& db);

std::unique_ptr<board::Store> open_sqlite(const std::string& path);
std::unique_ptr<board::Store> open_postgres(const std::string& url);

}  // namespace store
