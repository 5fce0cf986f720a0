#include <thread>

#include <tavix/base/wait.h>
#include <tavix/testing/testing.h>

namespace tavix {

void json::PrintTo(const Value& value, std::ostream* stream) {
  *stream << value.dump();
}

json::Value test::parse_json(std::string_view text) {
  return must(json::parse(text));
}

std::string test::with_every_entry_locked(std::string_view credentials) {
  auto services = parse_json(credentials);
  for (auto& [service, entries] : *services.as_object()) {
    for (auto& [entry, secret] : *entries.as_object()) secret = json::Object{{"locked", secret}};
  }
  return services.dump();
}

bool test::eventually(FunctionRef<bool()> condition, Duration limit) {
  for (const auto wait = Wait::at_most(limit); !condition(); std::this_thread::sleep_for(10ms)) {
    if (wait.expired()) return false;
  }
  return true;
}

}  // namespace tavix
