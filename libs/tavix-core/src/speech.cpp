#include <algorithm>
#include <numeric>

#include <tavix/core/speech.h>

namespace tavix::core {

SpeechError model_not_installed() {
  return {SpeechFailure::ModelNotInstalled, "speech model not installed"};
}

SpeechError transcription_failed(const Error& cause) {
  return {SpeechFailure::Transcription, "speech transcription failed: " + cause.message()};
}

std::vector<float> downmix_to_mono(std::span<const float> samples, std::size_t channels) {
  std::vector<float> mono;
  while (channels > 0 && !samples.empty()) {
    const auto frame = samples.first(std::min(channels, samples.size()));
    mono.push_back(std::accumulate(frame.begin(), frame.end(), 0.0F) / static_cast<float>(channels));
    samples = samples.subspan(frame.size());
  }
  return mono;
}

std::vector<float> resample_to_16k(std::span<const float> samples, std::size_t channels, std::uint32_t rate) {
  auto mono = downmix_to_mono(samples, channels);
  if (rate == speech_sample_rate || rate == 0 || mono.size() < 2) return mono;

  const double step = static_cast<double>(rate) / speech_sample_rate;
  const auto last = mono.size() - 1;
  std::vector<float> resampled;
  resampled.reserve(static_cast<std::size_t>(static_cast<double>(mono.size()) / step) + 1);
  // The position moves by a fraction of a sample, and rounding shifts at most the last one.
  // NOLINTNEXTLINE(bugprone-float-loop-counter)
  for (double position = 0; position <= static_cast<double>(last); position += step) {
    const auto index = static_cast<std::size_t>(position);
    const auto fraction = static_cast<float>(position - static_cast<double>(index));
    resampled.push_back((mono[std::min(index + 1, last)] - mono[index]) * fraction + mono[index]);
  }
  return resampled;
}

}  // namespace tavix::core
