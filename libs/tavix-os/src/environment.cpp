/*
 * Reads the process environment and derives the user's base folders from it. A folder comes from
 * its own XDG variable if that is usable, and otherwise from a fixed path below HOME.
 */
#include <cstdlib>

#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/os/environment.h>

namespace tavix::os {
namespace {

std::optional<Path> absolute_variable(const char* name) {
  const auto value = environment_variable(name);
  // An empty or relative value counts as unset.
  if (!value || !value->starts_with('/')) return std::nullopt;
  return *value;
}

Result<Path> base_folder(const char* variable, const char* below_home) {
  // HOME is needed only as the fallback. With XDG_CACHE_HOME=cache and HOME=/home/user, the result
  // is /home/user/.cache.
  if (const auto folder = absolute_variable(variable)) return *folder;
  return TRY(home_folder()) / below_home;
}

}  // namespace

Environment current_environment() {
  Environment environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (const auto halves = text::split_once(*entry, "=")) environment.emplace(halves->before, halves->after);
  }
  return environment;
}

std::optional<std::string> environment_variable(const char* name) {
  // A variable that is set but empty gives an empty string, not nullopt.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): nothing writes the environment
  if (value == nullptr) return std::nullopt;
  return value;
}

Result<Path> home_folder() {
  if (const auto folder = absolute_variable("HOME")) return *folder;
  return fail("HOME is not set to an absolute path");
}

Result<Path> data_home() {
  return base_folder("XDG_DATA_HOME", ".local/share");
}

Result<Path> config_home() {
  return base_folder("XDG_CONFIG_HOME", ".config");
}

Result<Path> cache_home() {
  return base_folder("XDG_CACHE_HOME", ".cache");
}

Result<Path> own_executable() {
  std::error_code error;
  // Linux adds " (deleted)" to this link once the running file has been unlinked.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail_system(error);
  return path;
}

}  // namespace tavix::os
