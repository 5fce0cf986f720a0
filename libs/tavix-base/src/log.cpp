/*
 * Sends log lines to the console and, when a path is given, to a rotating file. One logger and one
 * set of known secrets serve the whole process; their mutex is what lets several threads use the
 * single-threaded sinks. A write formats its line, conceals the known secrets in it and only then
 * hands it to the sinks. Before the first configure_log, the defaults of LogOutputs apply.
 */
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/stat.h>

#include <tavix/base/known_secrets.h>
#include <tavix/base/log.h>
#include <tavix/base/mutex.h>

namespace tavix {
namespace {

constexpr std::size_t max_file_size = 4 * 1024 * 1024;
// With 4 MiB in use and one rotated file, the log takes about 8 MiB of disk.
constexpr std::size_t kept_old_files = 1;

spdlog::level::level_enum to_spdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: break;
  }
  return spdlog::level::err;
}

spdlog::sink_ptr open_file(const std::string& path) {
  spdlog::file_event_handlers handlers;
  handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) {
    // Runs at every opening, so a file begun by a rotation is also limited to its owner.
    fchmod(fileno(file), S_IRUSR | S_IWUSR);
  };
  return std::make_shared<spdlog::sinks::rotating_file_sink_st>(path, max_file_size, kept_old_files, false,
                                                                handlers);
}

spdlog::logger make_logger(const LogOutputs& outputs) {
  spdlog::logger logger("tavix");
  if (outputs.console == LogOutputs::Console::StandardOutput) {
    logger.sinks().push_back(std::make_shared<spdlog::sinks::stdout_sink_st>());
  } else {
    logger.sinks().push_back(std::make_shared<spdlog::sinks::stderr_sink_st>());
  }
  try {
    if (!outputs.file.empty()) logger.sinks().push_back(open_file(outputs.file));
  } catch (const spdlog::spdlog_ex& error) {
    // Reaches the console alone, and even when outputs.level is Error, since that level is set
    // only below.
    logger.warn("the log file could not be opened: {}", error.what());
  }
  logger.set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %v", spdlog::pattern_time_type::utc);
  logger.set_level(to_spdlog(outputs.level));
  // Debug is the lowest level used here, so every line logged is flushed at once.
  logger.flush_on(spdlog::level::debug);
  return logger;
}

struct SharedLog {
  Mutex mutex;
  spdlog::logger logger GUARDED_BY(mutex) = make_logger({});
  std::shared_ptr<const KnownSecrets> secrets GUARDED_BY(mutex);
};

// Never destroyed, so that a thread may log while the process ends.
SharedLog& shared_log() {
  static auto* const instance = new SharedLog;
  return *instance;
}

}  // namespace

void configure_log(const LogOutputs& outputs) {
  auto& shared = shared_log();
  const MutexLock lock(shared.mutex);
  // Replaces the logger only: secrets set earlier stay concealed.
  shared.logger = make_logger(outputs);
}

void conceal_in_log(std::shared_ptr<const KnownSecrets> secrets) {
  auto& shared = shared_log();
  const MutexLock lock(shared.mutex);
  shared.secrets = std::move(secrets);
}

void Log::write(LogLevel level, fmt::string_view format, fmt::format_args arguments) const {
  auto& shared = shared_log();
  const MutexLock lock(shared.mutex);
  if (!shared.logger.should_log(to_spdlog(level))) return;
  auto line = fmt::vformat(format, arguments);
  // Works on the formatted line, so that secrets arriving through arguments are found too.
  if (shared.secrets) line = shared.secrets->conceal_known(line);
  shared.logger.log(to_spdlog(level), "[{}] {}", target_, line);
}

}  // namespace tavix
