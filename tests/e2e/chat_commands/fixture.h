#pragma once

#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix::test {

// A driver with the scripted model, one bot and one empty thread.
class ChatCommands : public testing::Test, protected ChatDriver {
 protected:
  std::string refusal(std::string_view command, json::Object arguments = {}) {
    return error_of(driver.call(command, std::move(arguments)));
  }

  // For rows that no command can make.
  template <typename... Values>
  void run_sql(std::string_view statement, const Values&... values) {
    must(store->database().execute(statement, values...));
  }

  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
};

// One member of each object of an array.
inline json::Array column(const json::Value& objects, std::string_view key) {
  json::Array values;
  for (const auto& object : objects.elements()) values.push_back(object[key]);
  return values;
}

// `arguments`, with some of them replaced.
inline json::Object with(json::Object arguments, json::Object replacements) {
  replacements.merge(arguments);
  return replacements;
}

}  // namespace tavix::test
