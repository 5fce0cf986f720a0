// Every command of the table, given arguments that no page would send, answers in time and leaves the program
// running.
#include <regex>
#include <set>

#include <tavix/base/text.h>
#include <tavix/json/reader.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

using Steady = std::chrono::steady_clock;
using testing::HasSubstr;
using testing::Not;

// Their effects reach beyond the test's home folder, or they take minutes, whatever their arguments.
const std::map<std::string_view, std::string_view> excluded{
    {"chat_vm_runtime_ensure", "builds the VM image from the Debian archive; it takes no arguments"},
};

constexpr auto answer_limit = 15s;
constexpr std::size_t huge_size = 1024 * 1024;

enum class Kind { String, Number, Boolean, Array, Object };

struct Parameter {
  std::string key;
  Kind kind;
  std::string type;  // as TypeScript has it
};

// The fields of each record type, by its name.
using Records = std::map<std::string, std::vector<Parameter>, std::less<>>;

struct Signature {
  std::string command;
  std::vector<Parameter> parameters;
};

Kind kind_of(std::string_view type) {
  if (type.starts_with("string") || type.starts_with('"')) return Kind::String;
  if (type.starts_with("number")) return Kind::Number;
  if (type.starts_with("boolean")) return Kind::Boolean;
  if (type.starts_with("Array<")) return Kind::Array;
  return Kind::Object;
}

// "a: string, b?: Record<string, X>" into its parameters, commas within <> being part of a type.
std::vector<Parameter> parameters_of(std::string_view list) {
  std::vector<Parameter> parameters;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= list.size(); ++at) {
    const char letter = at < list.size() ? list[at] : ',';
    depth += letter == '<' ? 1 : letter == '>' ? -1 : 0;
    if (letter != ',' || depth != 0) continue;
    if (const auto halves = text::split_once(list.substr(start, at - start), ":")) {
      const auto type = text::trim(halves->after);
      parameters.push_back(
          {std::string(text::trim_end(text::trim(halves->before), "?")), kind_of(type), std::string(type)});
    }
    start = at + 1;
  }
  return parameters;
}

// The generated bindings, which a test of their own holds to the command table.
const std::string& bindings() {
  static const auto text = test::read_file(test::source_path("web/src/lib/bridge/bindings.ts"));
  return text;
}

// From the lines of `Commands`, such as
//   say_hello: { args: { name: string; times?: number | null }; answer: Greeting };
std::vector<Signature> command_table() {
  static const std::regex command(
      R"re(\n  (\w+): \{ args: (?:Record<string, never>|\{ (.*) \}); answer: )re");
  std::vector<Signature> signatures;
  for (std::sregex_iterator found(bindings().begin(), bindings().end(), command), end; found != end;
       ++found) {
    std::string arguments = (*found)[2];
    std::ranges::replace(arguments, ';', ',');
    signatures.push_back({(*found)[1], parameters_of(arguments)});
  }
  return signatures;
}

Records record_types() {
  static const std::regex record(R"re(\nexport type (\w+) = \{\n((?:  .*\n)*)\};)re");
  Records records;
  for (std::sregex_iterator found(bindings().begin(), bindings().end(), record), end; found != end; ++found) {
    std::string fields = (*found)[2];
    std::ranges::replace(fields, ';', ',');
    std::ranges::replace(fields, '\n', ' ');
    records[(*found)[1]] = parameters_of(fields);
  }
  return records;
}

std::string json_text(std::string_view text) {
  return json::Value(text).dump();
}

std::string repeated(std::string_view piece, std::size_t count) {
  std::string whole;
  for (std::size_t time = 0; time < count; ++time) whole += piece;
  return whole;
}

// One argument set: the JSON text that each kind of parameter gets. Strings are JSON text too, so that they
// may hold escapes that no C++ string holds.
struct HostileSet {
  std::string name;
  std::function<std::optional<std::string>(const Parameter&)> value;
  // Whether botId and threadId name the test's bot and thread, so that the other values get further.
  bool real_ids = false;
};

std::string typed_default(Kind kind) {
  switch (kind) {
    case Kind::String: return R"("x")";
    case Kind::Number: return "1";
    case Kind::Boolean: return "true";
    case Kind::Array: return "[]";
    case Kind::Object: return "{}";
  }
  return "null";
}

// A value of the type whose every string is `string`, so that it passes the reader and reaches the handler.
std::string filled(std::string_view type, const std::string& string, const Records& records, int depth = 0) {
  constexpr int deepest = 3;
  const auto kind = kind_of(type);
  if (kind == Kind::String) return string;
  if (type.starts_with("Array<") && depth < deepest)
    return "[" + filled(type.substr(6, type.rfind('>') - 6), string, records, depth + 1) + "]";
  const auto record = records.find(type);
  if (kind != Kind::Object || record == records.end() || depth >= deepest) return typed_default(kind);
  std::vector<std::string> members;
  for (const auto& field : record->second)
    members.push_back(json_text(field.key) + ":" + filled(field.type, string, records, depth + 1));
  return "{" + text::join(members, ",") + "}";
}

std::vector<HostileSet> hostile_sets(const Records& records) {
  const auto every = [](const std::string& value) {
    return [value](const Parameter&) -> std::optional<std::string> { return value; };
  };
  std::vector<HostileSet> sets{
      {"nothing", [](const Parameter&) { return std::nullopt; }},
      {"null", every("null")},
      {"wrong types",
       [](const Parameter& parameter) -> std::optional<std::string> {
         return parameter.kind == Kind::String ? "7" : R"("7")";
       }},
      {"arrays", every(R"([1,"x",null])")},
      {"objects", every(R"({"id":"x","name":7})")},
      // As deep as a request may be.
      {"deep", every(repeated("[", json::max_depth - 2) + repeated("]", json::max_depth - 2))},
      {"empty",
       [](const Parameter& parameter) -> std::optional<std::string> {
         if (parameter.kind == Kind::String) return R"("")";
         return parameter.kind == Kind::Number    ? "0"
                : parameter.kind == Kind::Boolean ? "false"
                                                  : typed_default(parameter.kind);
       }},
  };
  for (const auto& number : {"-1", "1.5", "1e308", "-9223372036854775809", "18446744073709551616"}) {
    sets.push_back({fmt::format("number {}", number), [number](const Parameter& parameter) {
                      return parameter.kind == Kind::Number ? number : typed_default(parameter.kind);
                    }});
  }
  const std::pair<std::string, std::string> strings[]{
      {"empty string", R"("")"},
      {"huge string", json_text(std::string(huge_size, 'x'))},
      {"huge line breaks", json_text(std::string(huge_size / 4, '\n'))},
      {"NUL", R"("a\u0000b")"},
      {"lone surrogates", R"("\ud800x\udfff")"},
      {"controls and bidi", R"("\u202e\u200b\ufeff\uffff\u0007\u001b[2J\r\n")"},
      {"combining marks", json_text("e" + repeated("\u0301", 20'000))},
      {"emoji", json_text("\U0001F469\u200D\U0001F469\u200D\U0001F467")},
      {"parent folders", json_text("../../../../../../etc/passwd")},
      {"absolute path", json_text("/etc/passwd")},
      {"SQL", json_text("x'); DROP TABLE bots; --")},
      {"shell", json_text("$(touch pwned); `touch pwned` | touch pwned")},
      {"format", json_text("%s%n%x{}{0}")},
      {"URLs", json_text("file:///etc/passwd")},
      {"script URL", json_text("javascript:alert(1)")},
      {"nil UUID", json_text("00000000-0000-0000-0000-000000000000")},
  };
  for (const auto& [name, value] : strings) {
    for (const bool real_ids : {false, true}) {
      sets.push_back(
          {name + (real_ids ? " with real ids" : ""),
           [value, &records](const Parameter& parameter) { return filled(parameter.type, value, records); },
           real_ids});
    }
  }
  return sets;
}

class HostileArguments : public testing::Test, protected test::ChatDriver {
 protected:
  HostileArguments()
      : test::ChatDriver({.settings = {
                              // Nothing may leave the machine.
                              {"openai_api_base", dead_origin},
                              {"chatgpt_issuer", dead_origin},
                              {"chatgpt_usage_page", dead_origin},
                              {"e2b_api_origin", dead_origin},
                              {"composio_endpoint", dead_origin},
                              {"claude_release_base", dead_origin},
                              {"antigravity_archive_host", "127.0.0.1:1"},
                              {"voice_model_url", dead_origin},
                          }}) {
    bot = new_bot();
    thread = new_thread(bot);
  }

  std::string arguments_of(const Signature& signature, const HostileSet& set) const {
    std::vector<std::string> members;
    for (const auto& parameter : signature.parameters) {
      auto value = set.value(parameter);
      if (set.real_ids && parameter.key == "botId") value = json_text(bot);
      if (set.real_ids && parameter.key == "threadId") value = json_text(thread);
      if (value) members.push_back(fmt::format("{}:{}", json_text(parameter.key), *value));
    }
    members.push_back(R"("unknownKey":"\u0000")");
    return "{" + text::join(members, ",") + "}";
  }

  static constexpr const char* dead_origin = "http://127.0.0.1:1";
  std::string bot;
  std::string thread;
  std::int64_t next_id = 1'000'000;
};

TEST_F(HostileArguments, EveryCommandAnswersInTimeAndTheProgramRunsOn) {
  const auto signatures = command_table();
  ASSERT_GT(signatures.size(), 100U);
  const auto records = record_types();
  ASSERT_TRUE(records.contains("AgentExecutionRequest"));
  const auto sets = hostile_sets(records);

  for (const auto& signature : signatures) {
    if (excluded.contains(signature.command)) continue;
    SCOPED_TRACE(signature.command);
    // By its id, or null when the reader must turn the request away as a whole: it holds a lone surrogate.
    std::vector<std::tuple<json::Value, const HostileSet*, Steady::time_point>> calls;
    for (const auto& set : sets) {
      if (signature.parameters.empty() && &set != &sets.front()) break;
      const auto id = next_id++;
      const auto arguments = arguments_of(signature, set);
      driver.send_line(
          fmt::format(R"({{"id":{},"command":{},"args":{}}})", id, json_text(signature.command), arguments));
      const bool rejected = arguments.contains(R"(\ud800)");
      calls.emplace_back(rejected ? json::Value() : json::Value(id), &set, Steady::now());
    }
    bool answered = true;
    for (const auto& [id, set, sent] : calls) {
      try {
        // No path led out of the data folder.
        const auto answer = driver.await(id);
        if (answer) {
          EXPECT_THAT(answer->dump(), Not(HasSubstr("root:x:0:0"))) << set->name;
        }
        EXPECT_LT(Steady::now() - sent, answer_limit) << set->name;
      } catch (const std::runtime_error& error) {
        ADD_FAILURE() << "no answer to " << set->name << ": "
                      << std::string_view(error.what()).substr(0, 200);
        answered = false;
        break;
      }
    }
    if (!answered) driver.restart();
  }
  EXPECT_TRUE(driver.call("runtime_health"));
  driver.quit();
  // No text reached a shell.
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.home()))
    EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
}

}  // namespace
}  // namespace tavix
