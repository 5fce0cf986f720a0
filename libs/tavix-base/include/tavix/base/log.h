// The log: the one thing that the whole process shares. Safe on any thread. Never log a secret.
//
//   constexpr Log logger{"tavix_desktop::chat"};
//   logger.warn("could not store the usage: {}", error.message());
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include <tavix/base/result.h>

namespace tavix {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogOutputs {
  enum class Console { StandardOutput, StandardError };

  Console console = Console::StandardError;
  std::string file;  // rotated when it grows large; empty for none
  LogLevel level = LogLevel::Info;
};

// Until this is called, lines go to standard error. A file that cannot be opened is reported and left out.
void configure_log(const LogOutputs& outputs);

class KnownSecrets;

// From then on, no line holds a secret that `secrets` knows, whatever the outputs.
void conceal_in_log(std::shared_ptr<const KnownSecrets> secrets);

class Log {
 public:
  constexpr explicit Log(std::string_view target) : target_(target) {}

  template <typename... Arguments>
  void debug(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
    write(LogLevel::Debug, format, fmt::make_format_args(arguments...));
  }
  template <typename... Arguments>
  void info(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
    write(LogLevel::Info, format, fmt::make_format_args(arguments...));
  }
  template <typename... Arguments>
  void warn(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
    write(LogLevel::Warning, format, fmt::make_format_args(arguments...));
  }
  // For what may fail without changing what comes after: the failure becomes a warning, "what: why".
  template <typename T, typename E>
  void warn_on_failure(std::string_view what, const Result<T, E>& result) const {
    if (!result) warn("{}: {}", what, result.error().message());
  }
  template <typename... Arguments>
  void error(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
    write(LogLevel::Error, format, fmt::make_format_args(arguments...));
  }

 private:
  void write(LogLevel level, fmt::string_view format, fmt::format_args arguments) const;

  std::string_view target_;
};

}  // namespace tavix
