/*
 * Tests recording and the voice commands against a real PulseAudio server that each test starts
 * for itself. What a test plays goes as stereo floats into a pipe, which the server offers as its
 * microphone. The recorder tests connect from this process and look at the samples; the command
 * tests run the program through a driver and look at its answers. espeak-ng supplies the speech.
 */
#include <cmath>
#include <cstring>

#include <fcntl.h>

#include <tavix/os/process.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"
#include "voice/recorder.h"

namespace tavix::voice {
namespace {

using test::error_of;
using test::must;

constexpr std::size_t source_rate = 22'050;  // espeak-ng's

// A real PulseAudio server whose only source plays what the test writes to a pipe.
class SoundServer {
 public:
  // A server with a sink and no real source, so its default source is the sink's monitor.
  static constexpr auto speakers_only = "module-null-sink sink_name=speakers";

  // Or one with the device that `module` makes.
  explicit SoundServer(const std::optional<std::string>& module = {})
      : server_(start(module.value_or(fmt::format(
            "module-pipe-source source_name=microphone file={} format=float32le channels=2 rate={}",
            (folder_ / "pipe").string(), source_rate)))) {
    // The server opens its socket only once the device is there.
    EXPECT_TRUE(test::eventually([&] {
      // Asks over the same socket that the recorder will use, so success means that clients can
      // connect.
      return must(os::run({.program = "pactl", .arguments = {"--server", address(), "info"}})).succeeded();
    }));
  }

  std::string address() const { return "unix:" + (folder_ / "socket").string(); }

  // The left channel louder than the right by as much as the right is softer.
  void play(const std::vector<float>& mono) const {
    std::vector<float> stereo;
    // A sample of 0.4 becomes 0.5 and 0.3, whose mean is 0.4 again. A mix that took one channel
    // alone would be off by a quarter.
    for (const float sample : mono) stereo.insert(stereo.end(), {sample * 1.25F, sample * 0.75F});
    const auto pipe =
        must(os::Descriptor::adopt(open((folder_ / "pipe").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)));
    must(pipe.write_all({reinterpret_cast<const char*>(stereo.data()), stereo.size() * sizeof(float)},
                        Wait::at_most(test::patience)));
  }

 private:
  // With -n the server loads no startup script, so the given device and the socket are all it has.
  // Its own HOME and runtime folder keep it apart from a sound server of the user's.
  os::Child start(const std::string& device) const {
    return must(os::Child::start(
        {.program = "pulseaudio",
         .arguments = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                       "--use-pid-file=no", "-L", device, "-L",
                       "module-native-protocol-unix auth-anonymous=1 socket=" +
                           (folder_ / "socket").string()},
         .environment = os::Environment{{"HOME", folder_.path()}, {"XDG_RUNTIME_DIR", folder_.path()}},
         .output = os::Stream::Null,
         .errors = os::Stream::Null}));
  }

  // Declared before the server: start needs the folder while server_ is being made, and the folder
  // must outlast the process that uses it.
  test::TempFolder folder_;
  os::Child server_;
};

std::vector<float> speech() {
  constexpr std::size_t wave_header_size = 44;
  const auto wave =
      must(os::run({.program = "espeak-ng", .arguments = {"--stdout", "Hello, is anyone there?"}})).output;
  // Two bytes a sample, after the header.
  std::vector<std::int16_t> samples((wave.size() - wave_header_size) / 2);
  std::memcpy(samples.data(), &wave[wave_header_size], samples.size() * 2);
  std::vector<float> scaled;
  // Half of full scale, so that the louder left channel peaks near 0.625 and does not clip.
  for (const auto sample : samples) scaled.push_back(static_cast<float>(sample) / 65536);
  return scaled;
}

// The loudness of each tenth of a second.
std::vector<double> envelope(const std::vector<float>& samples, std::size_t rate) {
  // 2,205 samples at 22,050 Hz and 1,600 at 16 kHz, so the same index means the same tenth of a
  // second at both rates. An incomplete last window is left out.
  const auto window = rate / 10;
  std::vector<double> levels(samples.size() / window);
  for (std::size_t index = 0; index < levels.size() * window; ++index)
    levels[index / window] += samples[index] * samples[index];
  for (auto& level : levels) level = std::sqrt(level / static_cast<double>(window));
  return levels;
}

TEST(VoiceRecorder, MixesDownAndResamplesWhatTheSourcePlays) {
  const SoundServer server;
  // The recorder runs in this process, and libpulse looks the server up when it connects, so this
  // comes before the start.
  setenv("PULSE_SERVER", server.address().c_str(), 1);  // NOLINT(concurrency-mt-unsafe): nothing reads it yet
  auto played = speech();
  const auto expected = envelope(played, source_rate);
  const auto recorder = must(VoiceRecorder::start());
  // Half a second of silence behind the speech, so that the count below can be reached while the
  // last samples are still on their way.
  played.resize(played.size() + source_rate / 2);
  server.play(played);
  ASSERT_TRUE(test::eventually([&] { return recorder->sample_count() >= expected.size() * 1600; }));

  auto recorded = envelope(recorder->finish(), 16'000);
  // Drops the silence at the end, as Pointwise needs equal lengths.
  recorded.resize(expected.size());
  // Speech that was nearly silent would match a silent recording within the tolerance below and
  // prove nothing.
  EXPECT_THAT(expected, testing::Contains(testing::Gt(0.04)));
  EXPECT_THAT(recorded, testing::Pointwise(testing::DoubleNear(0.008), expected));
}

TEST(VoiceRecorder, KeepsTheFirstTwoMinutes) {
  constexpr std::size_t two_minutes = 120 * 16'000;
  const SoundServer server;
  setenv("PULSE_SERVER", server.address().c_str(), 1);  // NOLINT(concurrency-mt-unsafe): nothing reads it yet
  const auto recorder = must(VoiceRecorder::start());
  // The pipe plays as fast as it is fed, which would overrun the server's buffer: five seconds at a time.
  for (std::size_t part = 1; part <= 26; ++part) {
    server.play(std::vector<float>(source_rate * 5, 0.25F));
    ASSERT_TRUE(test::eventually([&] {
      // Five seconds make 80,000 samples at 16 kHz; 1,000 a part are allowed to be still under
      // way. From part 25 on, 1,975,000 would pass the limit, so two minutes are enough.
      return recorder->sample_count() >= std::min(two_minutes, part * 79'000);
    })) << part;
  }
  // The block that crossed the limit is kept whole, and nothing after it.
  EXPECT_FALSE(test::eventually([&] { return recorder->sample_count() > two_minutes + 16'000; }, 1s));
}

TEST(VoiceCommands, FollowTheRecordingsState) {
  const SoundServer server;
  test::Driver driver({.environment = {{"PULSE_SERVER", server.address()}}});
  EXPECT_EQ(driver.ok("chat_voice_status").dump(),
            R"({"modelInstalled":false,"skervPreviewSupported":true,"supported":true})");
  driver.ok("chat_voice_start");
  EXPECT_EQ(error_of(driver.call("chat_voice_start")), "voice input is already active");
  // Stopped at once, the recording is shorter than a fifth of a second and gives the empty text
  // before the missing model matters.
  EXPECT_EQ(driver.ok("chat_voice_stop"), "");
  EXPECT_EQ(error_of(driver.call("chat_voice_cancel")), "voice input is not active");

  // A stop can overtake the samples, and then gives the empty text.
  const auto outcome_of = [&](const std::vector<float>& samples) {
    Result<json::Value> outcome;
    EXPECT_TRUE(test::eventually([&] {
      // A stop takes the recording with it, so each attempt needs a new one.
      driver.ok("chat_voice_start");
      server.play(samples);
      return !(outcome = driver.call("chat_voice_stop", {{"language", "en"}}));
    }));
    return error_of(outcome);
  };
  // The channels carry 0.000625 and 0.000375, both under the silence limit of 0.001.
  EXPECT_THAT(outcome_of(std::vector<float>(source_rate * 4, 0.0005F)),
              testing::StartsWith("the microphone returned silence"));
  // Loud and long enough to get past both checks, so the error comes from the model.
  EXPECT_EQ(outcome_of(std::vector<float>(source_rate * 4, 0.5F)), "speech model not installed");

  driver.ok("chat_voice_start");
  driver.ok("chat_voice_cancel");
  driver.ok("chat_voice_start");  // Quitting ends it.
}

TEST(VoiceCommands, WithoutAMicrophoneOrTheRightModelTheySaySo) {
  // Answers the model's download with 300,000 bytes that are not the model.
  const test::HttpServer host(
      [](const auto&, test::Responder& responder) { responder.send(200, std::string(300'000, 'x')); });
  const SoundServer speakers(SoundServer::speakers_only);  // Its default source is what they play.
  test::Driver driver({.settings = {{"voice_model_url", host.url()}}});
  // No server at all and a server without a real source must look alike to the user.
  for (const auto& server : {std::string("unix:/no/such/socket"), speakers.address()}) {
    driver.options.environment["PULSE_SERVER"] = server;
    driver.restart();
    EXPECT_EQ(driver.ok("chat_voice_status")["supported"], false) << server;
    EXPECT_EQ(error_of(driver.call("chat_voice_start")), "no microphone available on this machine");
  }
  EXPECT_THAT(error_of(driver.call("chat_voice_ensure")),
              testing::HasSubstr("failed verification: 300000 bytes"));
  // Progress is sent while the bytes arrive, so it is seen even though the verification then
  // fails.
  EXPECT_GT(driver.next_event("voice://progress")["fraction"].as_double(), 0.8);
}

}  // namespace
}  // namespace tavix::voice
