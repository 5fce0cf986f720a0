/*
 * Collects the microphone's blocks, converted on the capture's thread, until finish ends the
 * capture and hands the samples over.
 */
#include "voice/recorder.h"

#include <functional>

#include <tavix/core/speech.h>

namespace tavix::voice {
namespace {

// 1,920,000 samples.
constexpr std::size_t max_samples = 120 * core::speech_sample_rate;

}  // namespace

Result<std::unique_ptr<VoiceRecorder>> VoiceRecorder::start() {
  auto recorder = std::make_unique<VoiceRecorder>();
  recorder->capture_ =
      TRY(Capture::start(std::bind_front(&VoiceRecorder::push_voice_samples, recorder.get())));
  return recorder;
}

std::size_t VoiceRecorder::sample_count() const {
  const MutexLock lock(mutex_);
  return samples_.size();
}

std::vector<float> VoiceRecorder::finish() {
  // Done before locking: ending the capture waits for its thread, which may itself be waiting for
  // mutex_ in push_voice_samples.
  capture_.reset();
  const MutexLock lock(mutex_);
  return std::exchange(samples_, {});
}

void VoiceRecorder::push_voice_samples(std::span<const float> block, std::size_t channels,
                                       std::uint32_t rate) {
  // Only the capture's thread adds samples, so the count cannot grow between this check and the
  // insertion.
  if (sample_count() >= max_samples) return;
  const auto converted = core::resample_to_16k(block, channels, rate);
  const MutexLock lock(mutex_);
  samples_.insert(samples_.end(), converted.begin(), converted.end());
}

}  // namespace tavix::voice
