#include "voice/microphone.h"

#include <thread>

#include <pulse/pulseaudio.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/function_ref.h>
#include <tavix/base/log.h>
#include <tavix/base/wait.h>

namespace tavix::voice {
namespace {

constexpr Log logger{"tavix_desktop::voice"};
constexpr auto server_patience = 10s;
constexpr int poll_microseconds = 20'000;
// The server's default is two seconds, which would cut the last words off.
constexpr pa_usec_t block_microseconds = 50'000;

void release_context(pa_context* context) {
  pa_context_disconnect(context);
  pa_context_unref(context);
}

// A connection to the sound server. Used by one thread at a time, which also drives it.
class SoundServer {
 public:
  // The form of the default source's samples; nothing when there is no server or no source.
  std::optional<pa_sample_spec> connect_to_default_source() {
    if (!context_ || pa_context_connect(context(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return std::nullopt;
    if (!run_until([&] { return pa_context_get_state(context()) == PA_CONTEXT_READY; })) return std::nullopt;

    // Without a microphone the server makes the monitor of a sink the default source: that would record
    // what the speakers play.
    const auto keep = [](pa_context*, const pa_source_info* source, int, void* self) {
      if (source != nullptr && source->monitor_of_sink == PA_INVALID_INDEX)
        static_cast<SoundServer*>(self)->source_ = source->sample_spec;
    };
    const CHandle<pa_operation, pa_operation_unref> lookup(
        pa_context_get_source_info_by_name(context(), "@DEFAULT_SOURCE@", keep, this));
    if (lookup) run_until([&] { return pa_operation_get_state(lookup.get()) != PA_OPERATION_RUNNING; });
    return source_;
  }

  // False when the connection failed or the server took too long.
  bool run_until(FunctionRef<bool()> done) {
    for (const auto wait = Wait::at_most(server_patience); !done();) {
      if (wait.expired() || !step()) return false;
    }
    return true;
  }

  bool step() {
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(context())) &&
           pa_mainloop_prepare(loop_.get(), poll_microseconds) >= 0 && pa_mainloop_poll(loop_.get()) >= 0 &&
           pa_mainloop_dispatch(loop_.get()) >= 0;
  }

  pa_context* context() const { return context_.get(); }
  const char* last_error() const { return pa_strerror(pa_context_errno(context())); }

 private:
  CHandle<pa_mainloop, pa_mainloop_free> loop_{pa_mainloop_new()};
  CHandle<pa_context, release_context> context_{pa_context_new(pa_mainloop_get_api(loop_.get()), "tavix")};
  std::optional<pa_sample_spec> source_;
};

class PulseCapture final : public Capture {
 public:
  explicit PulseCapture(BlockHandler on_block) : on_block_(std::move(on_block)) {}

  Result<> open() {
    const auto source = server_.connect_to_default_source();
    if (!source) return fail("no microphone available on this machine");
    format_ = {PA_SAMPLE_FLOAT32NE, source->rate, source->channels};
    stream_.reset(pa_stream_new(server_.context(), "Voice input", &format_, nullptr));
    if (!stream_) return fail("microphone configuration failed: {}", server_.last_error());

    const pa_buffer_attr buffering{
        .maxlength = UINT32_MAX,
        .fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(block_microseconds, &format_))};
    if (pa_stream_connect_record(stream_.get(), nullptr, &buffering, PA_STREAM_ADJUST_LATENCY) >= 0) {
      server_.run_until([&] { return pa_stream_get_state(stream_.get()) != PA_STREAM_CREATING; });
    }
    if (!is_running()) return fail("microphone capture failed: {}", server_.last_error());
    thread_ = std::jthread([this](std::stop_token stop) { capture(stop); });
    return {};
  }

 private:
  bool is_running() const { return pa_stream_get_state(stream_.get()) == PA_STREAM_READY; }

  void capture(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (!server_.step() || !is_running())
        return logger.warn("microphone stream error: {}", server_.last_error());
      const void* data = nullptr;
      std::size_t size = 0;
      while (pa_stream_peek(stream_.get(), &data, &size) == 0 && size > 0) {
        // Without data it is a gap in the recording.
        if (data != nullptr)
          on_block_({static_cast<const float*>(data), size / sizeof(float)}, format_.channels, format_.rate);
        pa_stream_drop(stream_.get());
      }
    }
  }

  BlockHandler on_block_;
  SoundServer server_;
  pa_sample_spec format_{};
  CHandle<pa_stream, pa_stream_unref> stream_;
  std::jthread thread_;
};

}  // namespace

bool has_microphone() {
  return SoundServer().connect_to_default_source().has_value();
}

Result<std::unique_ptr<Capture>> Capture::start(BlockHandler on_block) {
  auto capture = std::make_unique<PulseCapture>(std::move(on_block));
  TRY(capture->open());
  return capture;
}

}  // namespace tavix::voice
