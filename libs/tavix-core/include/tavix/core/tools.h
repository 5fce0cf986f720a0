// The tools that a model is offered.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

namespace tavix::core {

enum class ToolEffect : std::uint8_t {
  ReadOnly,
  Mutating,
  Destructive,  // may lose the user's work
};
constexpr auto enum_names(ToolEffect) {
  using enum ToolEffect;
  return names<ToolEffect>({{ReadOnly, "ReadOnly"}, {Mutating, "Mutating"}, {Destructive, "Destructive"}});
}

struct ToolSpec {
  std::string name;
  // Written for the model.
  std::string description;
  // A JSON Schema of the call's arguments.
  json::Value input_schema;
  // Whether the approval gate is consulted at all.
  bool requires_approval = false;
  ToolEffect effect = ToolEffect::ReadOnly;

  // The form in which fixed catalogs are kept as embedded files.
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("name", &ToolSpec::name,                            //
                                              "description", &ToolSpec::description,              //
                                              "input_schema", &ToolSpec::input_schema,            //
                                              "requires_approval", &ToolSpec::requires_approval,  //
                                              "effect", &ToolSpec::effect);
};

enum class ToolRegistryErrorKind { AlreadyRegistered, NotFound };
using ToolRegistryError = ErrorOf<ToolRegistryErrorKind>;

// The tools of one run, by name. One thread fills it; after that any number may read it.
class ToolRegistry {
 public:
  Result<void, ToolRegistryError> register_tool(ToolSpec spec);
  // Registers in order up to the first failure; what came before it stays.
  Result<void, ToolRegistryError> register_tools(std::vector<ToolSpec> specs);

  // Never null, and valid until the registry changes.
  Result<const ToolSpec*, ToolRegistryError> get(std::string_view name) const;

  // In the order of registration, so that equal turns send equal requests and providers can cache them.
  std::span<const ToolSpec> specs() const { return specs_; }

 private:
  std::vector<ToolSpec> specs_;
};

// The specs of an embedded catalog, a JSON array of ToolSpec, read once. A malformed one is a bug and throws.
const std::vector<ToolSpec>& read_tool_catalog(std::string_view catalog);

}  // namespace tavix::core
