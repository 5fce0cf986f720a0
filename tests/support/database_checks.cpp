/*
 * Collects what SQLite's integrity and foreign key checks report; a sound database gives the
 * single entry "ok", not an empty list.
 */
#include "support/database_checks.h"

#include <tavix/testing/testing.h>

namespace tavix::test {

std::vector<std::string> check_integrity(sql::Database& database) {
  auto problems = must(database.query<std::string>("PRAGMA integrity_check"));
  for (auto& broken : must(database.query<std::string>("SELECT \"table\" FROM pragma_foreign_key_check")))
    problems.push_back("foreign key in " + broken);
  return problems;
}

}  // namespace tavix::test
