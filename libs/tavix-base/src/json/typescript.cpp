/*
 * Collects the TypeScript definition of each C++ type it is handed, asking for it once per type,
 * and writes them out as exported types unless two types claimed one name with different
 * definitions.
 */
#include <tavix/json/typescript.h>

namespace tavix::json {

std::string TypeScript::declare(std::string_view cpp_type, std::string_view name,
                                FunctionRef<std::string()> define) {
  // Marked before it is defined, because a record may contain itself.
  if (seen_types_.emplace(cpp_type).second) {
    const auto definition = define();
    // emplace() keeps the first definition of a name, so a second type with equal text passes and
    // one with different text is noted as a clash.
    if (definitions_.emplace(name, definition).first->second != definition) clashes_.emplace(cpp_type);
  }
  return std::string(name);
}

Result<std::string> TypeScript::declarations() const {
  if (!clashes_.empty())
    return fail("{} shares its name with another record; give it a json_name", *clashes_.begin());
  std::string text;
  for (const auto& [name, definition] : definitions_)
    text += fmt::format("export type {} = {};\n\n", name, definition);
  return text;
}

}  // namespace tavix::json
