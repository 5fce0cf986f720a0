#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/os/files.h>

struct whisper_context;

namespace tavix::whisper {

// A model loaded into whisper.cpp. Transcriptions share it, each with a decoding state of its own.
class Engine {
 public:
  static Result<std::shared_ptr<const Engine>> load(const os::Path& file);

  explicit Engine(whisper_context* context) : context_(context) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Without a language that the engine knows, it detects the one spoken.
  Result<std::vector<std::string>> segments_of(std::span<const float> samples,
                                               const std::optional<std::string>& language,
                                               std::stop_token stop) const;

 private:
  whisper_context* context_;
};

}  // namespace tavix::whisper
