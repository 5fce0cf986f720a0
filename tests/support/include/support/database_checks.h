#pragma once

#include <string>
#include <vector>

#include <tavix/sql/database.h>

namespace tavix::test {

// SQLite's integrity check of a database, "ok" alone when it is sound, followed by a line for each table with
// a foreign key that points nowhere.
std::vector<std::string> check_integrity(sql::Database& database);

}  // namespace tavix::test
