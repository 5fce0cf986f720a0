#include <algorithm>
#include <map>
#include <stdexcept>

#include <tavix/base/mutex.h>
#include <tavix/core/tools.h>

namespace tavix::core {

Result<void, ToolRegistryError> ToolRegistry::register_tool(ToolSpec spec) {
  if (get(spec.name)) {
    return fail(ToolRegistryErrorKind::AlreadyRegistered, "tool already registered: " + spec.name);
  }
  specs_.push_back(std::move(spec));
  return {};
}

Result<void, ToolRegistryError> ToolRegistry::register_tools(std::vector<ToolSpec> specs) {
  for (auto& spec : specs) TRY(register_tool(std::move(spec)));
  return {};
}

Result<const ToolSpec*, ToolRegistryError> ToolRegistry::get(std::string_view name) const {
  const auto spec = std::ranges::find(specs_, name, &ToolSpec::name);
  if (spec == specs_.end()) {
    return fail(ToolRegistryErrorKind::NotFound, fmt::format("tool not found: {}", name));
  }
  return &*spec;
}

const std::vector<ToolSpec>& read_tool_catalog(std::string_view catalog) {
  // Every turn offers its tools anew, from the same few catalogs.
  static Mutex mutex;
  static std::map<std::string, std::vector<ToolSpec>, std::less<>> read;  // under the mutex
  const MutexLock lock(mutex);
  if (const auto found = read.find(catalog); found != read.end()) return found->second;
  auto specs = json::read<std::vector<ToolSpec>>(catalog);
  if (!specs) throw std::logic_error("malformed tool catalog: " + specs.error().message());
  return read.emplace(std::string(catalog), std::move(*specs)).first->second;
}

}  // namespace tavix::core
