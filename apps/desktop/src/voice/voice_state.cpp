/*
 * Carries out the voice commands. A start puts a recorder into VoiceState; a stop or a cancel
 * takes it out again, and a stop passes its samples to the model if they are long and loud enough.
 * The model's download reports its progress as events.
 */
#include "voice/voice_state.h"

#include <algorithm>
#include <cmath>

namespace tavix::voice {
namespace {

// How much of the speech model has arrived, from 0 to 1.
struct VoiceProgress {
  double fraction = 0;

  static constexpr auto fields = json::fields("fraction", &VoiceProgress::fraction);
};
const ipc::Event<VoiceProgress> progress_event{"voice://progress"};

// A fifth of a second, 3,200 samples. Anything shorter gives the empty text, not an error.
constexpr std::size_t min_samples = core::speech_sample_rate / 5;
constexpr float silence_peak = 0.001F;

struct VoiceStatus {
  bool supported = false;
  bool model_installed = false;
  bool skerv_preview_supported = false;

  static constexpr auto fields = json::fields("supported", &VoiceStatus::supported,             //
                                              "modelInstalled", &VoiceStatus::model_installed,  //
                                              "skervPreviewSupported", &VoiceStatus::skerv_preview_supported);
};

}  // namespace

Result<> VoiceState::start() {
  // Held until the recorder has started, so that two callers cannot both find the place free. A
  // failed start leaves it empty for the next attempt.
  const MutexLock lock(mutex_);
  if (recorder_) return fail("voice input is already active");
  recorder_ = TRY(VoiceRecorder::start());
  return {};
}

Result<std::string> VoiceState::stop(const std::optional<std::string>& language) {
  const auto samples = TRY(stop_voice_capture());
  if (samples.size() < min_samples) return std::string();
  // A single sample at the limit is enough to count as sound.
  if (std::ranges::none_of(samples, [](float sample) { return std::abs(sample) >= silence_peak; })) {
    return fail(
        "the microphone returned silence — grant tavix microphone access in System Settings → Privacy & "
        "Security → Microphone, then try again");
  }
  return model_.transcribe(samples, language, quitting_);
}

Result<> VoiceState::cancel() {
  TRY(stop_voice_capture());
  return {};
}

Result<std::vector<float>> VoiceState::stop_voice_capture() {
  MutexLock lock(mutex_);
  const auto recorder = std::move(recorder_);
  // The recorder now belongs to this call alone. Finishing waits for the capture's thread, and a
  // new start need not wait for that.
  lock.unlock();
  if (!recorder) return fail("voice input is not active");
  return recorder->finish();
}

void add_voice_commands(ipc::CommandTable& table, VoiceState& voice, whisper::WhisperModel& model,
                        const net::HttpClient& http, ipc::EventBus& events) {
  table.declare(progress_event);
  table.add("chat_voice_status", {}, [&] {
    // Asks the sound server each time, so a microphone plugged in later is noticed. A server that
    // does not answer delays the reply.
    const bool supported = has_microphone();
    return VoiceStatus{supported, model.is_installed(), supported};
  });
  table.add("chat_voice_ensure", {}, [&] {
    return model.download(http,
                          [&](float fraction) { events.emit(progress_event, VoiceProgress{fraction}); });
  });
  table.add("chat_voice_start", {}, [&] { return voice.start(); });
  table.add("chat_voice_stop", {"language"},
            [&](const std::optional<std::string>& language) { return voice.stop(language); });
  table.add("chat_voice_cancel", {}, [&] { return voice.cancel(); });
}

}  // namespace tavix::voice
