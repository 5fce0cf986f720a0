/*
 * Brings the schema up to date by comparing the scripts with a ledger table of versions and
 * checksums. Every applied version is checked before the first pending script runs, so a mismatch
 * leaves the schema as it was, apart from the ledger's creation.
 */
#include <tavix/base/crypto.h>
#include <tavix/base/text.h>
#include <tavix/sql/database.h>

namespace tavix::sql {
namespace {

constexpr std::string_view create_ledger = R"(
  CREATE TABLE IF NOT EXISTS schema_migrations (
    version INTEGER PRIMARY KEY, name TEXT NOT NULL, checksum TEXT NOT NULL))";

Result<std::map<std::int64_t, EmbeddedFile>> by_version(EmbeddedFiles scripts) {
  std::map<std::int64_t, EmbeddedFile> versions;
  for (const auto& script : scripts) {
    // "0001_bots.sql" gives 1. A second script with that number is refused, even if it is written
    // with other leading zeros.
    const auto version = text::parse_integer<std::int64_t>(text::split(script.path, "_").front());
    if (!version || !versions.emplace(*version, script).second)
      return fail("migration {} needs a number of its own", script.path);
  }
  return versions;
}

// Script and ledger row share the caller's transaction, so neither is stored without the other.
Result<> apply(Transaction& transaction, std::int64_t version, const EmbeddedFile& script) {
  TRY(transaction.execute_script(script.content));
  TRY(transaction.execute("INSERT INTO schema_migrations VALUES (?, ?, ?)", version, script.path,
                          crypto::sha256_hex(script.content)));
  return {};
}

}  // namespace

Result<> Database::migrate(EmbeddedFiles scripts) {
  auto pending = TRY(by_version(scripts));
  TRY(execute(create_ledger));
  const auto applied =
      TRY(query<std::pair<std::int64_t, std::string>>("SELECT version, checksum FROM schema_migrations"));
  for (const auto& [version, checksum] : applied) {
    // Extracting removes the script from `pending`, so what remains after the loop is what still
    // has to run.
    const auto script = pending.extract(version);
    if (!script) return fail("migration {} was applied by a newer version of the program", version);
    if (crypto::sha256_hex(script.mapped().content) != checksum) {
      return fail("migration {} was previously applied but has been modified", version);
    }
  }
  // The map yields ascending versions. Each commits by itself, so after a failure the earlier ones
  // stay applied and the next call resumes there.
  for (const auto& [version, script] : pending) {
    TRY(transaction([&](Transaction& open) {
          return apply(open, version, script);
        }).context(fmt::format("while executing migration {}: ", version)));
  }
  return {};
}

}  // namespace tavix::sql
