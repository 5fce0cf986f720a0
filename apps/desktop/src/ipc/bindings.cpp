#include "ipc/bindings.h"

#include <tavix/base/text.h>

namespace tavix::ipc {
namespace {

constexpr std::string_view preamble =
    R"(// Generated from the back end's command table by scripts/bindings. Do not edit.
import { invoke, typedError } from "./transport";

)";

std::string camel_case(std::string_view snake_case) {
  std::string name;
  for (const auto word : text::split(snake_case, "_")) {
    name += name.empty() ? std::string(word) : text::to_upper(word.substr(0, 1)).append(word.substr(1));
  }
  return name;
}

std::string wrapper(std::string_view name, const Command& command, json::TypeScript& types) {
  std::vector<std::string> parameters;
  std::vector<std::string_view> keys;
  for (const auto& argument : command.arguments) {
    parameters.push_back(fmt::format("{}: {}", argument.key, argument.typescript(types)));
    keys.push_back(argument.key);
  }
  return fmt::format("  {}: ({}) =>\n    typedError<{}>(invoke(\"{}\"{})),\n", camel_case(name),
                     text::join(parameters, ", "), command.result_typescript(types), name,
                     keys.empty() ? "" : fmt::format(", {{ {} }}", text::join(keys, ", ")));
}

}  // namespace

Result<std::string> typescript_bindings(const CommandTable& table) {
  json::TypeScript types;
  std::string wrappers;
  for (const auto& [name, command] : table.commands()) wrappers += wrapper(name, command, types);
  const auto declarations = TRY(types.declarations());
  return fmt::format("{}{}export const commands = {{\n{}}};\n", preamble, declarations, wrappers);
}

}  // namespace tavix::ipc
