/*
 * Exercises Database against a real file in a temporary folder, with a fresh one for each test.
 * The fixture opens and migrates it, which leaves one row, 'seed', in notes, so count() starts at
 * 1 and later checks build on that. Calls meant to succeed mostly go through must(); for those
 * meant to fail, part of the text from error_of() is usually matched.
 */
#include <thread>

#include <sqlite3.h>

#include <tavix/sql/database.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::sql {
namespace {

using test::error_of;
using test::must;
using testing::HasSubstr;

struct Note {
  std::string title;
  std::optional<std::int32_t> stars;
  std::vector<std::string> tags;

  // Serves both the row mapping and json::write(), which lets a test compare notes without an
  // operator==.
  static constexpr auto fields =
      json::fields("title", &Note::title, "stars", &Note::stars, "tags", &Note::tags);
};

constexpr EmbeddedFile schema[] = {
    {"0001_notes.sql", "CREATE TABLE notes (title TEXT PRIMARY KEY, stars INTEGER, tags TEXT DEFAULT '[]');"},
    {"0002_links.sql",
     "CREATE TABLE links (title TEXT REFERENCES notes); INSERT INTO notes VALUES ('seed', 0, '[]');"},
};

class DatabaseTest : public testing::Test {
 protected:
  DatabaseTest() { must(database->migrate(EmbeddedFiles(schema))); }

  std::int64_t count() { return must(database->query_one<std::int64_t>("SELECT count(*) FROM notes")); }

  // Declared before the database, which opens a file in it, and therefore destroyed after it.
  test::TempFolder folder;
  std::unique_ptr<Database> database = must(Database::open(folder / "test.db"));
};

TEST_F(DatabaseTest, BindsValuesAndMapsRows) {
  // The explicit length keeps what follows the NUL: 24 characters, the NUL and the x make 26. Read
  // as a C string, the title would end at 24.
  const std::string hostile("'); DROP TABLE notes; --\0x", 26);
  EXPECT_EQ(must(database->execute("INSERT INTO notes VALUES (?, ?, ?)", hostile, std::optional<int>(),
                                   R"(["a"])")),
            1);
  const auto note = must(database->query_one<Note>("SELECT * FROM notes WHERE title = ?", hostile));
  EXPECT_EQ(json::write(note), json::write(Note{hostile, std::nullopt, {"a"}}));
  // A default string_view has a null data pointer, yet must arrive as empty text and not as NULL.
  EXPECT_EQ(must(database->query_one<std::string>("SELECT typeof(?)", std::string_view())), "text");
  EXPECT_FALSE(must(database->query_optional<Note>("SELECT * FROM notes WHERE 0")));

  EXPECT_THAT(error_of(database->query<std::string>("SELECT NULL AS title")),
              HasSubstr("\"title\": expected text"));
  // 1 << 40 is 1,099,511,627,776, far above the 2,147,483,647 that an int32 can hold, so it must
  // fail rather than be cut down.
  EXPECT_THAT(error_of(database->query<std::int32_t>("SELECT 1 << 40")), HasSubstr("out of range"));
  EXPECT_THAT(error_of(database->query<Note>("SELECT 'a', 1")), HasSubstr("only 2 columns"));
  EXPECT_THAT(error_of(database->execute("SELECT ?")), HasSubstr("takes 1 parameters"));
  EXPECT_THAT(error_of(database->execute("SELECT 1; DROP TABLE notes")), HasSubstr("exactly one"));
  EXPECT_THAT(error_of(database->execute("INSERT INTO links VALUES ('nothing')")), HasSubstr("FOREIGN KEY"));
}

// Keeping them would have every allocation of every connection take one lock of the whole process.
TEST_F(DatabaseTest, SqliteKeepsNoStatisticsOfItsMemory) {
  must(database->execute("INSERT INTO notes (title) VALUES (?)", std::string(100'000, 'x')));
  EXPECT_EQ(must(database->query_one<std::int64_t>("SELECT length(title) FROM notes WHERE title <> 'seed'")),
            100'000);
  // A connection is open and has just handled a long title, so zero means that nothing is counted,
  // not that nothing is allocated.
  EXPECT_EQ(sqlite3_memory_used(), 0);
}

TEST_F(DatabaseTest, AFailedTransactionChangesNothing) {
  const auto outcome = database->transaction([&](Transaction& transaction) -> Result<> {
    // This insert succeeds, so the final count of 1 shows that the later failure rolled it back.
    TRY(transaction.execute("INSERT INTO notes (title) VALUES ('new')"));
    // Uses the database instead of the transaction that is already open on it, which must give an
    // error and not wait for itself.
    TRY(database->execute("SELECT 1"));
    return {};
  });
  EXPECT_THAT(error_of(outcome), HasSubstr("already holds"));
  EXPECT_FALSE(
      database->snapshot([](Transaction& snapshot) { return snapshot.execute("DELETE FROM notes"); }));
  EXPECT_EQ(count(), 1);
}

// Whether it commits or fails, an unsynced transaction leaves its connection syncing every later commit.
TEST_F(DatabaseTest, OnlyTheUnsyncedTransactionGoesUnsynced) {
  const auto synchronous = [](Executor& executor) {
    return must(executor.query_one<std::int64_t>("PRAGMA synchronous"));
  };
  constexpr std::int64_t normal = 1, full = 2;
  for (const bool commits : {true, false}) {
    // Each round opens the database anew, so the second cannot inherit a setting that the first
    // left behind.
    database = must(Database::open(folder / "test.db", 1));
    const auto outcome = database->unsynced_transaction([&](Transaction& transaction) -> Result<> {
      EXPECT_EQ(synchronous(transaction), normal);
      // 'kept' is a new title and commits. 'seed' already exists as a primary key, so the insert
      // fails and takes the transaction with it.
      TRY(transaction.execute("INSERT INTO notes (title) VALUES (?)", commits ? "kept" : "seed"));
      return {};
    });
    EXPECT_EQ(outcome.has_value(), commits);
    EXPECT_EQ(synchronous(*database), full);
  }
  EXPECT_EQ(count(), 2);
}

// No commit copies the log into the file; the database's own thread does, once the log is long.
TEST_F(DatabaseTest, ALongLogIsCopiedIntoTheFile) {
  constexpr int notes = 40;
  const std::string text(400'000, 'x');
  for (int note = 0; note < notes; ++note) {
    // The number in front keeps the titles distinct, as the primary key demands.
    must(database->execute("INSERT INTO notes (title) VALUES (?)", fmt::format("{}{}", note, text)));
  }
  // The titles come to 40 * 400,000 = 16,000,000 bytes, and the file must pass 20 * 400,000 =
  // 8,000,000. The copying happens on another thread, hence the repeated look.
  EXPECT_TRUE(test::eventually(
      [&] { return std::filesystem::file_size(folder / "test.db") > notes / 2 * text.size(); }));
}

TEST_F(DatabaseTest, WritersLoseNothingAndNeverSeeBusy) {
  {
    // The inner scope joins the writers before the total is read.
    std::vector<std::jthread> writers;
    for (int writer = 0; writer < 8; ++writer) {
      writers.emplace_back([&] {
        for (int round = 0; round < 10; ++round) {
          EXPECT_TRUE(database->transaction([](Transaction& transaction) -> Result<std::int64_t> {
            // If two transactions could read the same value here, both would write the same sum
            // and one increment would be lost.
            const auto stars = TRY(transaction.query_one<int>("SELECT stars FROM notes"));
            return transaction.execute("UPDATE notes SET stars = ?", stars + 1);
          }));
          EXPECT_TRUE(database->query_one<int>("UPDATE notes SET stars = stars + 1 RETURNING stars"));
          EXPECT_EQ(count(), 1);
        }
      });
    }
  }
  // 8 writers, 10 rounds and 2 increments a round make 160, counted from the seed's 0.
  EXPECT_EQ(must(database->query_one<int>("SELECT stars FROM notes")), 160);
}

TEST_F(DatabaseTest, MigrationsRunOnceAndMustNotChange) {
  // The constructor has already migrated, and running either script again would fail at its CREATE
  // TABLE.
  must(database->migrate(EmbeddedFiles(schema)));
  EXPECT_EQ(count(), 1);

  const EmbeddedFile changed[] = {schema[0], {"0002_links.sql", "SELECT 1;"}};
  // The last script deletes the rows before it reaches its syntax error, so a count of 1
  // afterwards proves that the deletion was undone.
  const EmbeddedFile broken[] = {schema[0], schema[1], {"0003_bad.sql", "DELETE FROM notes; nonsense;"}};
  EXPECT_THAT(error_of(database->migrate(EmbeddedFiles(changed))), HasSubstr("has been modified"));
  // Offers only the first script although two have run, as an older program would.
  EXPECT_THAT(error_of(database->migrate(EmbeddedFiles({schema, 1}))), HasSubstr("newer version"));
  EXPECT_THAT(error_of(database->migrate(EmbeddedFiles(broken))), HasSubstr("migration 3"));
  EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, FilesArePrivateAndADamagedOneIsLeftAlone) {
  using std::filesystem::perms;
  for (const auto* name : {"test.db", "test.db-wal"}) {
    EXPECT_EQ(status(folder / name).permissions(), perms::owner_read | perms::owner_write);
  }
  // SQLite takes an empty file for a new database, so the damaged one needs content.
  const std::string junk(4096, 'j');
  test::write_file(folder / "damaged.db", junk);
  EXPECT_THAT(error_of(Database::open(folder / "damaged.db")), HasSubstr("not a database"));
  EXPECT_EQ(test::read_file(folder / "damaged.db"), junk);
}

}  // namespace
}  // namespace tavix::sql
