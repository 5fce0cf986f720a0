/*
 * Wraps whisper.cpp: load turns a model file into a shared, read-only context, and segments_of
 * runs one transcription on it. Everything that changes during a transcription lives in a state
 * created for that call, which is what lets several run on one context at once. Failures come back
 * as results, and the library's own error messages go to the log.
 */
#include "engine.h"

#include <mutex>

#include <whisper.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/log.h>
#include <tavix/base/text.h>

namespace tavix::whisper {
namespace {

constexpr Log logger{"tavix_whisper"};

void forward_errors(ggml_log_level level, const char* message, void*) {
  if (level == GGML_LOG_LEVEL_ERROR) logger.warn("{}", text::decode_lossy(text::trim(message)));
}

// The engine is compiled for these instructions, and would end the program on a processor without them.
bool processor_is_supported() {
#ifdef __x86_64__
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
#else
  return true;
#endif
}

}  // namespace

Result<std::shared_ptr<const Engine>> Engine::load(const os::Path& file) {
  if (!processor_is_supported()) return fail("speech recognition needs a processor with AVX2");
  static std::once_flag log_redirected;
  // The log callback is global to the library, so it is set once per process, before the first
  // model is loaded.
  std::call_once(log_redirected, whisper_log_set, forward_errors, nullptr);

  auto parameters = whisper_context_default_params();
  parameters.use_gpu = false;
  parameters.flash_attn = false;
  parameters.dtw_token_timestamps = false;
  // Creates no state along with the context, since segments_of makes its own for each call.
  auto* context = whisper_init_from_file_with_params_no_state(file.c_str(), parameters);
  if (context == nullptr) return fail("the file is not a speech model");
  return std::make_shared<const Engine>(context);
}

Engine::~Engine() {
  whisper_free(context_);
}

Result<std::vector<std::string>> Engine::segments_of(std::span<const float> samples,
                                                     const std::optional<std::string>& language,
                                                     std::stop_token stop) const {
  auto parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  parameters.greedy.best_of = 1;
  // whisper_lang_id gives a negative number for a language it does not know, so such a hint falls
  // back to "auto". The pointer refers to the caller's string, which outlives the call.
  parameters.language =
      language && language != "auto" && whisper_lang_id(language->c_str()) >= 0 ? language->c_str() : "auto";
  parameters.translate = false;
  parameters.no_context = true;
  parameters.abort_callback = [](void* token) {
    return static_cast<std::stop_token*>(token)->stop_requested();
  };
  // Points at this function's own copy of the token, which is valid because the engine runs to its
  // end within this call.
  parameters.abort_callback_user_data = &stop;

  // Freed on every way out, including the failures below.
  const CHandle<whisper_state, whisper_free_state> state(whisper_init_state(context_));
  if (!state) return fail("decoder state: the engine could not create one");
  const int code = whisper_full_with_state(context_, state.get(), parameters, samples.data(),
                                           static_cast<int>(samples.size()));
  if (code != 0) return fail("transcribe: the engine failed with code {}", code);

  std::vector<std::string> segments;
  for (int index = 0; index < whisper_full_n_segments_from_state(state.get()); ++index) {
    const char* segment = whisper_full_get_segment_text_from_state(state.get(), index);
    if (segment == nullptr) return fail("segment {} missing", index);
    segments.push_back(text::decode_lossy(segment));
  }
  return segments;
}

}  // namespace tavix::whisper
