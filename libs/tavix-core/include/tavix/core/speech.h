// What recording and transcription share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <tavix/base/result.h>

namespace tavix::core {

inline constexpr std::uint32_t speech_sample_rate = 16'000;

enum class SpeechFailure { ModelNotInstalled, Transcription };
using SpeechError = ErrorOf<SpeechFailure>;

SpeechError model_not_installed();
// For every other failure, of the download too.
SpeechError transcription_failed(const Error& cause);

// The mean of each frame of interleaved samples.
std::vector<float> downmix_to_mono(std::span<const float> samples, std::size_t channels);

// One block as mono at 16 kHz, by linear interpolation. Nothing is carried from block to block.
std::vector<float> resample_to_16k(std::span<const float> samples, std::size_t channels, std::uint32_t rate);

}  // namespace tavix::core
