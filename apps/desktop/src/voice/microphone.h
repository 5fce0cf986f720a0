// The default microphone, through PulseAudio or PipeWire's stand-in for it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <tavix/base/result.h>

namespace tavix::voice {

// False without a sound server or without a source.
bool has_microphone();

// A running capture. Destroying it hands the device back; after that the handler is not called again.
class Capture {
 public:
  // Gets interleaved samples, in the device's own channels and rate, on the capture's thread.
  using BlockHandler =
      std::function<void(std::span<const float> samples, std::size_t channels, std::uint32_t rate)>;

  static Result<std::unique_ptr<Capture>> start(BlockHandler on_block);
  virtual ~Capture() = default;
};

}  // namespace tavix::voice
