#pragma once

#include <memory>
#include <vector>

#include <tavix/base/mutex.h>

#include "voice/microphone.h"

namespace tavix::voice {

// One recording of the microphone, reduced to 16 kHz mono as it arrives. It keeps the first two minutes.
class VoiceRecorder {
 public:
  static Result<std::unique_ptr<VoiceRecorder>> start();

  std::size_t sample_count() const;
  // Releases the microphone.
  std::vector<float> finish();

 private:
  void push_voice_samples(std::span<const float> block, std::size_t channels, std::uint32_t rate);

  mutable Mutex mutex_;
  std::vector<float> samples_ GUARDED_BY(mutex_);
  std::unique_ptr<Capture> capture_;
};

}  // namespace tavix::voice
