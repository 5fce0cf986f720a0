#include "ipc/command_table.h"

#include <stdexcept>

#include <tavix/base/log.h>

namespace tavix::ipc {
namespace {

constexpr Log logger{"tavix_desktop::ipc"};

}  // namespace

Result<> detail::read_argument(std::string_view command, const Argument& argument,
                               const json::Value& arguments, json::ReadFunction read) {
  const auto* value = arguments.find(argument.key);
  if (value == nullptr) {
    if (argument.is_optional) return {};
    return fail("command {} missing required key {}", command, argument.key);
  }
  return json::with_value_reader(*value, read)
      .context(fmt::format("invalid args `{}` for command `{}`: ", argument.key, command));
}

void CommandTable::insert(std::string_view name, Command command) {
  if (!commands_.emplace(name, std::move(command)).second) {
    throw std::logic_error(fmt::format("the command {} is registered twice", name));
  }
}

void CommandTable::answer_as_stored(std::initializer_list<std::string_view> names) {
  for (const auto name : names) {
    const auto command = commands_.find(name);
    if (command == commands_.end())
      throw std::logic_error(fmt::format("the command {} is not registered", name));
    command->second.answers_as_stored = true;
  }
}

void CommandTable::declare_event(std::string_view name, Describe payload) {
  if (!events_.emplace(name, payload).second) {
    throw std::logic_error(fmt::format("the event {} is declared twice", name));
  }
}

std::vector<std::string_view> CommandTable::undeclared_events() const {
  auto names = defined_events();
  std::erase_if(names, [&](std::string_view name) { return events_.contains(name); });
  return names;
}

Result<std::string> CommandTable::invoke(std::string_view name, const json::Value& arguments,
                                         const Caller& caller) const {
  const auto command = commands_.find(name);
  if (command == commands_.end()) return fail("Command {} not found", name);
  if (!arguments.is_object() && !arguments.is_null())
    return fail("the arguments of command {} must be an object", name);
  // Whatever happens, the page gets an answer.
  try {
    return run(command->second, arguments, caller);
  } catch (const std::exception& exception) {
    logger.error("command {} failed: {}", name, exception.what());
    return fail("command {} failed unexpectedly", name);
  }
}

Result<std::string> CommandTable::run(const Command& command, const json::Value& arguments,
                                      const Caller& caller) const {
  auto answer = command.run(caller, arguments);
  if (!secrets_ || (answer && command.answers_as_stored)) return answer;
  // A failure may quote another program, and a result may hold what one said.
  const auto& text = answer ? *answer : answer.error().message();
  if (!secrets_->appears_in(text)) return answer;
  if (!answer) return fail(secrets_->conceal(text));
  return secrets_->conceal_json(text);
}

}  // namespace tavix::ipc
