#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <tavix/base/function_ref.h>
#include <tavix/sql/values.h>

namespace tavix::sql {

// Where statements run: a Database, on which each stands alone, or an open transaction. A function that
// takes an Executor& serves both. Values are always bound ("?" or "?1"), never written into the SQL.
//
//   const auto bots = TRY(database.query<Bot>("SELECT id, name FROM bots WHERE team = ?", team));
class Executor {
 public:
  using RowHandler = FunctionRef<Result<>(Row&)>;

  // Runs one statement to its end and gives the number of rows that it changed.
  virtual Result<std::int64_t> run(std::string_view sql, std::span<const Parameter> parameters,
                                   RowHandler on_row) = 0;

  // The number of rows changed.
  template <typename... Values>
  Result<std::int64_t> execute(std::string_view sql, const Values&... values) {
    return for_each_row(sql, [](Row&) { return Result<>(); }, values...);
  }

  // Every row, as Row::as() reads it.
  template <typename T, typename... Values>
  Result<std::vector<T>> query(std::string_view sql, const Values&... values) {
    std::vector<T> rows;
    const auto keep = [&](Row& row) -> Result<> {
      rows.push_back(TRY(row.as<T>()));
      return {};
    };
    TRY(for_each_row(sql, keep, values...));
    return rows;
  }

  // The first row, if there is one.
  template <typename T, typename... Values>
  Result<std::optional<T>> query_optional(std::string_view sql, const Values&... values) {
    std::optional<T> first;
    const auto keep = [&](Row& row) -> Result<> {
      if (!first) first.emplace(TRY(row.as<T>()));
      return {};
    };
    TRY(for_each_row(sql, keep, values...));
    return first;
  }

  // The first row, which must exist.
  template <typename T, typename... Values>
  Result<T> query_one(std::string_view sql, const Values&... values) {
    auto first = TRY(query_optional<T>(sql, values...));
    if (!first) return fail("no rows returned by a query that expected to return at least one row");
    return std::move(*first);
  }

  template <typename... Values>
  Result<std::int64_t> for_each_row(std::string_view sql, RowHandler on_row, const Values&... values) {
    const std::array<Parameter, sizeof...(Values)> parameters{Parameter(values)...};
    return run(sql, parameters, on_row);
  }

 protected:
  ~Executor() = default;
};

// An open transaction, lent to the function that runs in it.
class Transaction : public Executor {
 public:
  // Several statements without parameters.
  virtual Result<> execute_script(std::string_view sql) = 0;

 protected:
  ~Transaction() = default;
};

}  // namespace tavix::sql
