#include "ipc/bindings.h"

#include <cctype>

#include <tavix/base/text.h>

namespace tavix::ipc {
namespace {

constexpr std::string_view preamble =
    R"(// Generated from the back end's command table by scripts/bindings. Do not edit.
import { invoke, listen, type Channel } from "./transport";

)";

// "chat_send" and "chat://delta" become "chatSend" and "chatDelta".
std::string camel_case(std::string_view name) {
  std::string camel;
  bool word_starts = false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      word_starts = !camel.empty();
    } else {
      camel += word_starts ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      word_starts = false;
    }
  }
  return camel;
}

std::string command_type(std::string_view name, const Command& command, json::TypeScript& types) {
  std::vector<std::string> members;
  for (const auto& argument : command.arguments) {
    members.push_back(
        fmt::format("{}{}: {}", argument.key, argument.is_optional ? "?" : "", argument.typescript(types)));
  }
  const auto arguments = members.empty() ? std::string("Record<string, never>")
                                         : fmt::format("{{ {} }}", text::join(members, "; "));
  return fmt::format("  {}: {{ args: {}; answer: {} }};\n", name, arguments,
                     command.result_typescript(types));
}

std::string command_function(std::string_view name, const Command& command) {
  const auto type = fmt::format("Commands[\"{}\"]", name);
  if (command.arguments.empty()) {
    return fmt::format("  {}: () => invoke<{}[\"answer\"]>(\"{}\"),\n", camel_case(name), type, name);
  }
  return fmt::format("  {}: (args: {}[\"args\"]) => invoke<{}[\"answer\"]>(\"{}\", args),\n",
                     camel_case(name), type, type, name);
}

}  // namespace

Result<std::string> typescript_bindings(const CommandTable& table) {
  json::TypeScript types;
  std::string command_types;
  std::string functions;
  for (const auto& [name, command] : table.commands()) {
    command_types += command_type(name, command, types);
    functions += command_function(name, command);
  }
  std::string event_types;
  std::string listeners;
  for (const auto& [name, payload] : table.events()) {
    event_types += fmt::format("  \"{}\": {};\n", name, payload(types));
    listeners +=
        fmt::format("  {}: (handler: (payload: Events[\"{}\"]) => void) => listen(\"{}\", handler),\n",
                    camel_case(name), name, name);
  }
  const auto declarations = TRY(types.declarations());
  return fmt::format(
      "{}{}"
      "/** The arguments and the answer of each command, by its name. */\n"
      "export type Commands = {{\n{}}};\n\n"
      "/** The payload of each event, by its name. */\n"
      "export type Events = {{\n{}}};\n\n"
      "/** Each rejects with a `CommandError`, whose message is the sentence to show. */\n"
      "export const commands = {{\n{}}};\n\n"
      "export const events = {{\n{}}};\n",
      preamble, declarations, command_types, event_types, functions, listeners);
}

}  // namespace tavix::ipc
