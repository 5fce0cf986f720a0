/*
 * Turns C++ values into SQLite parameters and SQLite columns back into C++ values. bind() picks
 * the sqlite3 call by the tag in type_, while the Row readers check a column's stored type before
 * they fetch it, so a mismatch is an error where SQLite alone would convert. Their failures go
 * through fail_column(), which names the column or says that the row is too short.
 */
#include <sqlite3.h>

#include <tavix/sql/values.h>

namespace tavix::sql {
namespace {

// SQLite's own type codes run from 1 to 5, so 0 cannot be mistaken for one.
constexpr int no_such_column = 0;

}  // namespace

Parameter::Parameter(Timestamp moment)
    : type_(Type::OwnedText), owned_(format_timestamp(moment, Fraction::Nanoseconds)) {}

Parameter::Parameter(const Uuid& uuid) : type_(Type::OwnedText), owned_(uuid.to_string()) {}

int Parameter::bind(sqlite3_stmt* statement, int index) const {
  const std::string_view bytes = type_ == Type::OwnedText ? owned_ : viewed_;
  const char* data = bytes.empty() ? "" : bytes.data();  // A null pointer would bind NULL.
  switch (type_) {
    case Type::Integer: return sqlite3_bind_int64(statement, index, integer_);
    case Type::Real: return sqlite3_bind_double(statement, index, real_);
    case Type::Text:
    case Type::OwnedText:
      // SQLITE_STATIC makes no copy: the bytes, and for OwnedText this Parameter itself, must stay
      // in place until the statement is done with them.
      return sqlite3_bind_text64(statement, index, data, bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
    case Type::Blob: return sqlite3_bind_blob64(statement, index, data, bytes.size(), SQLITE_STATIC);
    case Type::Null: break;
  }
  return sqlite3_bind_null(statement, index);
}

int Row::type() const {
  return column_ < sqlite3_column_count(statement_) ? sqlite3_column_type(statement_, column_)
                                                    : no_such_column;
}

bool Row::is_null() const {
  return type() == SQLITE_NULL;
}

Result<std::int64_t> Row::integer() const {
  if (type() != SQLITE_INTEGER) return fail_column("expected an integer");
  return sqlite3_column_int64(statement_, column_);
}

Result<double> Row::real() const {
  if (type() != SQLITE_FLOAT && type() != SQLITE_INTEGER) return fail_column("expected a number");
  return sqlite3_column_double(statement_, column_);
}

Result<std::string_view> Row::text() const {
  if (type() != SQLITE_TEXT && type() != SQLITE_BLOB) return fail_column("expected text");
  // The pointer is fetched before the size, the order SQLite advises, and the view lasts only
  // until the statement is stepped, reset or finalized.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column_));
  return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column_)));
}

Result<> Row::require_end() const {
  if (type() != no_such_column) return fail_column("nothing reads it");
  return {};
}

std::unexpected<Error> Row::fail_column(std::string_view cause) const {
  if (type() == no_such_column) return fail("the row has only {} columns", sqlite3_column_count(statement_));
  return fail("error occurred while decoding column \"{}\": {}", sqlite3_column_name(statement_, column_),
              cause);
}

}  // namespace tavix::sql
