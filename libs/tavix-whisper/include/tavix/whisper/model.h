#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include <tavix/base/function_ref.h>
#include <tavix/base/mutex.h>
#include <tavix/core/speech.h>
#include <tavix/net/http.h>
#include <tavix/os/files.h>

namespace tavix::whisper {

struct ModelSpec {
  std::string file_name;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;

  // The model that the program uses.
  static ModelSpec built_in(std::string url);
};

class Engine;

// The speech model: where its file lies, how it gets there, and turning speech into text with it.
// Calls block, and any number may run at once.
class WhisperModel {
 public:
  // A copy in `shipped_folder` is preferred to a downloaded one, and never written.
  WhisperModel(os::Path folder, ModelSpec spec, std::optional<os::Path> shipped_folder = std::nullopt);

  os::Path model_path() const;
  // Goes by the file's size alone.
  bool is_installed() const;

  // Does nothing when the model is installed. Only a verified file is put in place.
  Result<void, core::SpeechError> download(const net::HttpClient& http,
                                           FunctionRef<void(float fraction)> on_progress);

  // The samples are mono at 16 kHz. The first call loads the model, which then stays loaded.
  Result<std::string, core::SpeechError> transcribe(std::span<const float> samples,
                                                    const std::optional<std::string>& language_hint,
                                                    std::stop_token stop = {});

 private:
  bool has_expected_size(const os::Path& file) const;
  Result<> fetch(const net::HttpClient& http, FunctionRef<void(float)> on_progress) const;
  Result<std::shared_ptr<const Engine>> engine();

  os::Path folder_;
  ModelSpec spec_;
  std::optional<os::Path> shipped_folder_;
  Mutex engine_mutex_;
  std::shared_ptr<const Engine> engine_ GUARDED_BY(engine_mutex_);
};

// "en" for " EN_us "; nothing for what cannot be a language code.
std::optional<std::string> normalize_language(const std::optional<std::string>& hint);

// The trimmed segments with one space between them.
std::string join_segments(std::span<const std::string> segments);

}  // namespace tavix::whisper
