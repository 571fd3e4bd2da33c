#include "platform/store/open_store.hpp"

namespace store {

std::unique_ptr<board::Store> open_store(const std::string& db) {
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) return open_postgres(db);
    return open_sqlite(db);
}

}  // namespace store
