#pragma once

#include <tavix/base/mutex.h>
#include <tavix/whisper/model.h>

#include "ipc/command_table.h"
#include "ipc/event_bus.h"
#include "voice/recorder.h"

namespace tavix::voice {

// Voice input: at most one recording, and the model that turns it into text. Safe on any thread.
class VoiceState {
 public:
  VoiceState(whisper::WhisperModel& model, std::stop_token quitting)
      : model_(model), quitting_(std::move(quitting)) {}

  Result<> start();
  // A new recording may start while this still transcribes.
  Result<std::string> stop(const std::optional<std::string>& language);
  Result<> cancel();

 private:
  Result<std::vector<float>> stop_voice_capture();

  whisper::WhisperModel& model_;
  std::stop_token quitting_;
  Mutex mutex_;
  std::unique_ptr<VoiceRecorder> recorder_ GUARDED_BY(mutex_);
};

void add_voice_commands(ipc::CommandTable& table, VoiceState& voice, whisper::WhisperModel& model,
                        const net::HttpClient& http, ipc::EventBus& events);

}  // namespace tavix::voice
