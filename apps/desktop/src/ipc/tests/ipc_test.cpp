/*
 * Drives the command table, its TypeScript bindings and the event bus through a small example
 * table and a few events. The names of defined events are kept for the whole program, so every
 * test here adds to one shared set, and checks on that set ask whether it contains a name, not
 * what it equals. A test that closes the definitions must open them again before it ends, because
 * later tests define local events and emit them.
 */
#include <thread>

#include <tavix/testing/testing.h>

#include "ipc/bindings.h"
#include "ipc/event_bus.h"

namespace tavix::ipc {
namespace {

// The one list of fields gives both the JSON of an answer and the exported TypeScript type, so a
// change to a key shows in the expectations of both tests.
struct Greeting {
  std::string text;
  std::int32_t times = 0;

  static constexpr auto fields = json::fields("text", &Greeting::text, "times", &Greeting::times);
};

// Builds a fresh table for each test, with a command for each kind of handler: one with an
// optional argument that can fail, one that asks about its caller, and one that returns nothing or
// throws.
CommandTable example_table() {
  CommandTable table;
  // The keys pair with the handler's parameters by position, so `repeatCount` fills `times`. A
  // missing or null count becomes 1.
  table.add("say_hello", {"name", "repeatCount"},
            [](const std::string& name, std::optional<std::int32_t> times) -> Result<Greeting> {
              if (name.empty()) return fail("Enter a name.");
              return Greeting{"hello " + name, times.value_or(1)};
            });
  // The Caller comes from the third argument of invoke(), not from the JSON, so no key is listed
  // for it.
  table.add("is_embedded", {}, [](const Caller& caller) { return caller.is_embedded_page; });
  table.add("explode", {"now"}, [](bool now) {
    if (now) throw std::runtime_error("boom");
  });
  table.declare(Event<Greeting>{"greeting://sent"});
  table.declare(Event<>{"greeting://gone"});
  return table;
}

TEST(CommandTable, ReadsTypedArgumentsAndAlwaysAnswers) {
  // Each case holds a command, its arguments and the text expected back, which is the JSON of an
  // answer or the message of a failure. An unknown key such as `extra` is ignored, a handler that
  // returns nothing answers `null`, and the text of a thrown exception ("boom") does not reach the
  // answer.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"say_hello", R"({"name":"Ada","repeatCount":2,"extra":0})", R"({"text":"hello Ada","times":2})"},
      {"say_hello", R"({"name":"Ada"})", R"({"text":"hello Ada","times":1})"},
      {"say_hello", R"({"name":"","repeatCount":null})", "Enter a name."},
      {"say_hello", "{}", "command say_hello missing required key name"},
      {"say_hello", R"({"name":"Ada","repeatCount":1.5})",
       "invalid args `repeatCount` for command `say_hello`: invalid type: floating point `1.5`, expected "
       "i32"},
      {"say_hello", "[]", "the arguments of command say_hello must be an object"},
      {"is_embedded", "null", "true"},
      {"explode", R"({"now":false})", "null"},
      {"explode", R"({"now":true})", "command explode failed unexpectedly"},
      {"nothing", "{}", "Command nothing not found"},
  };
  const auto table = example_table();
  for (const auto& [name, arguments, expected] : cases) {
    const auto answer = table.invoke(name, test::parse_json(arguments), {});
    EXPECT_EQ(answer ? *answer : answer.error().message(), expected);
  }
}

TEST(CommandTable, DescribesItselfInTypeScript) {
  const auto bindings = test::must(typescript_bindings(example_table()));
  for (const auto* expected : {
           "export type Greeting = {\n  text: string;",
           "  say_hello: { args: { name: string; repeatCount?: number | null }; answer: Greeting };\n",
           "  is_embedded: { args: Record<string, never>; answer: boolean };\n",
           "  \"greeting://gone\": null;\n  \"greeting://sent\": Greeting;\n",
           "  sayHello: (args: Commands[\"say_hello\"][\"args\"]) => "
           "invoke<Commands[\"say_hello\"][\"answer\"]>(\"say_hello\", args),\n",
           "  isEmbedded: () => invoke<Commands[\"is_embedded\"][\"answer\"]>(\"is_embedded\"),\n",
           "  greetingSent: (handler: (payload: Events[\"greeting://sent\"]) => void) => "
           "listen(\"greeting://sent\", handler),\n",
       }) {
    EXPECT_THAT(bindings, testing::HasSubstr(expected));
  }
  // One name cannot stand for two payload types: the second declaration here would change `null`
  // into a Greeting, and throws.
  CommandTable table;
  table.declare(Event<>{"greeting://gone"});
  EXPECT_THROW(table.declare(Event<Greeting>{"greeting://gone"}), std::logic_error);
}

// Defined as the test program loads, as a feature's events are, and declared by no table but the one below.
const Event<Greeting> farewell_event{"greeting://farewell"};

TEST(CommandTable, NamesTheEventsThatItWasNotGiven) {
  auto table = example_table();
  // The example table leaves out farewell_event, whose name was recorded before any test ran.
  // Declaring it must take it off the list.
  const auto undeclared = table.undeclared_events();
  EXPECT_THAT(undeclared, testing::Contains("greeting://farewell"));
  EXPECT_THAT(undeclared, testing::Not(testing::Contains("greeting://sent")));
  table.declare(farewell_event);
  EXPECT_THAT(table.undeclared_events(), testing::Not(testing::Contains("greeting://farewell")));
}

// A static or plain local event is made when its function first runs, after the start-up check has read
// defined_events(): only one under a name that the check saw reaches the listeners.
TEST(EventBus, RefusesAnEventDefinedAfterTheCheck) {
  EventBus bus;
  std::vector<std::string> seen;
  bus.listen_to_all([&](auto name, auto) { seen.emplace_back(name); });
  const Event<> early{"test://defined-before-the-check"};
  // The order of these definitions is the test. `early` is recorded while the count of closings is
  // 0; this line makes it 1, so `late` finds its name missing and is marked too late. `known` is
  // also made afterwards, but farewell_event recorded its name at load, so it passes. The
  // destructor brings the count back to 0 for the tests that follow.
  const ClosedEventDefinitions closed;
  const Event<> late{"test://defined-after-the-check"};
  const Event<Greeting> late_payload{"test://defined-after-the-check-too"};
  const Event<Greeting> known{"greeting://farewell"};
  for (const auto& emit : std::vector<std::function<void()>>{
           [&] { bus.emit(late); },
           [&] { bus.emit(late_payload, Greeting{"hi", 1}); },
           [&] { bus.emit_written(late_payload, R"({"text":"hi","times":1})"); },
       }) {
    // The expected text is also the start of the name that ends in `-too`, so one check serves
    // both late events.
    EXPECT_THAT(
        emit, testing::ThrowsMessage<std::logic_error>(testing::HasSubstr("test://defined-after-the-check")));
  }
  bus.emit(early);
  bus.emit(known, Greeting{"bye", 1});
  EXPECT_THAT(seen, testing::ElementsAre("test://defined-before-the-check", "greeting://farewell"));
  EXPECT_THAT(defined_events(), testing::Not(testing::Contains("test://defined-after-the-check")));
}

// A PIN of digits that a peer repeats as a count: the answer and the event stay JSON that the window reads.
TEST(CommandTable, ConcealsADigitSecretInsideANumberAndStaysJson) {
  auto secrets = std::make_shared<KnownSecrets>();
  // The secret has 14 digits. The count 31415926 is only the first 8 of them and stays a number,
  // while the full run inside the text becomes `***`. A number that holds the whole secret must
  // turn into a string, since a bare `***` would not be JSON.
  secrets->learn("31415926535897");
  CommandTable table(secrets);
  table.add("count", {}, [] { return Greeting{"31415926535897 said", 31415926}; });
  table.add("tokens", {}, [] { return json::Value(json::Object{{"inputTokens", 31415926535897}}); });
  EXPECT_EQ(test::must(table.invoke("count", json::Object(), {})), R"({"text":"*** said","times":31415926})");
  EXPECT_EQ(test::must(table.invoke("tokens", json::Object(), {})), R"({"inputTokens":"***"})");

  const Event<json::Value> usage_event{"test://usage"};
  EventBus bus(secrets);
  std::string seen;
  bus.listen("test://usage", [&](auto, auto payload) { seen = payload; });
  // Here the secret follows the digits 10, so only that part is replaced and the rest stays
  // readable: "10***".
  bus.emit(usage_event, json::Value(json::Object{{"tokens", 1031415926535897}}));
  EXPECT_EQ(seen, R"({"tokens":"10***"})");
}

TEST(EventBus, AllListenersSeeOneOrder) {
  const Event<int> count_event{"test://count"};
  const Event<> other_event{"test://other"};
  EventBus bus;
  std::vector<std::string> all;
  std::vector<std::string> named;
  // The listeners fill plain vectors from four threads without a lock of their own, which works
  // because the bus runs them one at a time under its mutex.
  bus.listen_to_all([&](auto name, auto payload) {
    if (name == "test://count") all.emplace_back(payload);
  });
  bus.listen("test://count", [&](auto, auto payload) { named.emplace_back(payload); });
  {
    // The inner block joins the threads as it ends, so both vectors are complete before they are
    // compared.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 4; ++thread) {
      threads.emplace_back([&, thread] {
        // Every value is distinct: thread 2 at count 7 emits 1007, and the four threads cover 0 to
        // 1999. Equal vectors therefore mean equal order, and a size of 2000 shows that the named
        // listener got none of the 4 other events.
        for (int count = 0; count < 500; ++count) bus.emit(count_event, thread * 500 + count);
        bus.emit(other_event);
      });
    }
  }
  EXPECT_EQ(named.size(), 2000U);
  EXPECT_EQ(named, all);
}

}  // namespace
}  // namespace tavix::ipc
