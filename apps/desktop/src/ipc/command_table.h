// The commands that the window can call. A feature registers its own, beside the code that does the work:
//
//   table.add("chat_routine_remove", {"routineId"}, [&](const std::string& id) { return store.remove(id); });
//
// The keys name the handler's parameters in order; a std::optional one may be missing or null. The handler
// returns a Result, a plain value or nothing. Handlers run on workers, many at once, and may block.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/json/record.h>

#include "ipc/caller.h"
#include "ipc/event.h"

namespace tavix::ipc {

using Describe = std::string (*)(json::TypeScript&);

struct Argument {
  std::string_view key;
  bool is_optional = false;
  Describe typescript = nullptr;
};

struct Command {
  std::vector<Argument> arguments;
  Describe result_typescript = nullptr;
  // Takes the call's argument object and gives the result as JSON text.
  std::function<Result<std::string>(const Caller&, const json::Value& arguments)> run;
  // The result is the person's own records, which come back as they were stored.
  bool answers_as_stored = false;
};

namespace detail {

// Finds one argument in a call's object and words the failures.
Result<> read_argument(std::string_view command, const Argument& argument, const json::Value& arguments,
                       json::ReadFunction read);

// How what a handler returns goes back to the page.
template <typename T>
struct Answer {
  static std::string typescript(json::TypeScript& types) { return json::Codec<T>::typescript(types); }
  static Result<std::string> of(auto call) { return json::write<T>(call()); }
};

template <>
struct Answer<void> {
  static std::string typescript(json::TypeScript&) { return "null"; }
  static Result<std::string> of(auto call) {
    call();
    return "null";
  }
};

template <typename T, typename E>
struct Answer<Result<T, E>> {
  static std::string typescript(json::TypeScript& types) { return Answer<T>::typescript(types); }
  static Result<std::string> of(auto call) {
    auto result = call();
    if (!result) return fail(result.error());
    return Answer<T>::of([&] { return tavix::detail::take_value(result); });
  }
};

template <bool takes_caller, typename Returned, typename... Parameters>
struct Binding {
  static constexpr std::size_t arity = sizeof...(Parameters);

  template <typename Handler>
  static Command make(std::string_view name, [[maybe_unused]] const std::string_view* keys, Handler handler) {
    std::vector<Argument> arguments{
        {*keys++, json::detail::is_optional<Parameters>, json::Codec<Parameters>::typescript}...};
    auto run = [name, arguments, handler = std::move(handler)](const Caller& caller,
                                                               const json::Value& given) {
      return call(name, arguments.data(), given, handler, caller, Parameters{}...);
    };
    return {std::move(arguments), Answer<Returned>::typescript, std::move(run)};
  }

  static Result<std::string> call([[maybe_unused]] std::string_view name,
                                  [[maybe_unused]] const Argument* argument,
                                  [[maybe_unused]] const json::Value& given, const auto& handler,
                                  const Caller& caller, Parameters... values) {
    Result<> read;
    // NOLINTNEXTLINE(bugprone-assignment-in-if-condition): the fold stops at the first failure and keeps it.
    if (!((read = read_value(name, *argument++, given, values)) && ...)) return fail(read.error());
    return Answer<Returned>::of([&] {
      if constexpr (takes_caller) {
        return handler(caller, std::move(values)...);
      } else {
        return handler(std::move(values)...);
      }
    });
  }

  template <typename T>
  static Result<> read_value(std::string_view name, const Argument& argument, const json::Value& given,
                             T& value) {
    return read_argument(name, argument, given,
                         [&](json::Reader& reader) { return json::Codec<T>::read(reader, value); });
  }
};

template <typename Lambda, typename Returned, typename... Parameters>
Binding<false, Returned, std::remove_cvref_t<Parameters>...> binding_of(Returned (Lambda::*)(Parameters...)
                                                                            const);
template <typename Lambda, typename Returned, typename... Parameters>
Binding<true, Returned, std::remove_cvref_t<Parameters>...> binding_of(Returned (Lambda::*)(const Caller&,
                                                                                            Parameters...)
                                                                           const);

template <typename Handler>
using BindingOf = decltype(binding_of(&Handler::operator()));

struct NoKeys {};

}  // namespace detail

// Filled during start-up; after that any thread may call invoke().
class CommandTable {
 public:
  CommandTable() = default;
  // No answer, whether a result or a failure, holds a secret that `secrets` knows, but for the results of
  // the commands that answer as stored.
  explicit CommandTable(std::shared_ptr<const KnownSecrets> secrets) : secrets_(std::move(secrets)) {}

  // The name and the keys are literals.
  template <std::size_t N, typename Handler>
  void add(std::string_view name, const std::string_view (&keys)[N], Handler handler) {
    static_assert(detail::BindingOf<Handler>::arity == N, "one key for each parameter");
    insert(name, detail::BindingOf<Handler>::make(name, keys, std::move(handler)));
  }

  template <typename Handler>
  void add(std::string_view name, detail::NoKeys, Handler handler) {
    static_assert(detail::BindingOf<Handler>::arity == 0, "one key for each parameter");
    insert(name, detail::BindingOf<Handler>::make(name, nullptr, std::move(handler)));
  }

  // The results of these commands are the person's own records: what they typed, and what came from outside
  // and was concealed as it entered. They come back as they were stored; their failures are still concealed.
  void answer_as_stored(std::initializer_list<std::string_view> names);

  // Declares an event that the feature emits, for the bindings.
  template <typename Payload>
  void declare(const Event<Payload>& event) {
    declare_event(event.name, &detail::Answer<Payload>::typescript);
  }

  // Runs a command on this thread. Gives its result as JSON text, or the text that the window shows.
  Result<std::string> invoke(std::string_view name, const json::Value& arguments, const Caller& caller) const;

  const std::map<std::string_view, Command>& commands() const { return commands_; }
  // Each declared event's name, with the description of its payload.
  const std::map<std::string_view, Describe>& events() const { return events_; }
  // The events that the program holds (defined_events) and that no feature declared here: the bindings would
  // not know them.
  std::vector<std::string_view> undeclared_events() const;

 private:
  void insert(std::string_view name, Command command);
  void declare_event(std::string_view name, Describe payload);
  Result<std::string> run(const Command& command, const json::Value& arguments, const Caller& caller) const;

  const std::shared_ptr<const KnownSecrets> secrets_;
  std::map<std::string_view, Command> commands_;
  std::map<std::string_view, Describe> events_;
};

}  // namespace tavix::ipc
