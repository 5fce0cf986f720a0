/*
 * Opens the store the tests work on and gives them plain SQL access to its database; a failed call
 * goes through must.
 */
#include "chat_store/testing/store_fixture.h"

#include <tavix/sql/database.h>

namespace tavix::test {

void StoreFixture::reopen() {
  // Closes the old store first; the assignment alone would open the new one while the old still
  // had chat.db.
  store.reset();
  store = must(ChatStore::open(folder / "chat.db", clock, *credentials, &known));
}

void StoreFixture::execute(std::string_view sql) {
  must(store->database().execute(sql));
}

std::vector<std::string> StoreFixture::column(std::string_view sql) {
  return must(store->database().query<std::string>(sql));
}

std::int64_t StoreFixture::count(std::string_view from) {
  return must(store->database().query_one<std::int64_t>(fmt::format("SELECT count(*) FROM {}", from)));
}

}  // namespace tavix::test
