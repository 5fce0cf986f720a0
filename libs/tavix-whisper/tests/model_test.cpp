/*
 * Follows a speech model through its life: fetched over HTTP, verified, loaded by the engine, then
 * dropped and fetched again. spec_of derives the expected size and hash from bytes the test picks,
 * so what the server sends or the folder holds decides whether a model counts as good. Download
 * tests run against a local server and keep their models in temporary folders. Transcription uses
 * the hand-made tiny model unless real weights are named. The last test covers the helpers for
 * hints, segments and sample rates.
 */
#include <algorithm>
#include <cstring>
#include <future>

#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>
#include <tavix/whisper/model.h>

#include "tiny_model.h"

namespace tavix::whisper {
namespace {

using test::error_of;
using test::must;
using testing::StartsWith;

// Size and hash come from the content itself, so a download of any other bytes must fail
// verification. Tests that never download leave the url empty.
ModelSpec spec_of(std::string_view content, std::string url = {}) {
  return {"model.bin", std::move(url), crypto::sha256_hex(content), content.size()};
}

std::vector<float> spoken(const std::string& words) {
  constexpr std::size_t wave_header_size = 44;
  constexpr std::uint32_t espeak_rate = 22'050;
  const auto wave =
      must(os::run({.program = "espeak-ng", .arguments = {"--stdout", "-s", "120", words}})).output;
  std::vector<float> samples;
  // The samples start behind the header and take two bytes each; `offset + 1` leaves out a last
  // odd byte, so the copy never reads past the end.
  for (auto offset = wave_header_size; offset + 1 < wave.size(); offset += 2) {
    std::int16_t sample = 0;
    std::memcpy(&sample, &wave[offset], sizeof sample);
    samples.push_back(static_cast<float>(sample) / 32767);
  }
  return core::resample_to_16k(samples, 1, espeak_rate);
}

TEST(WhisperModel, DownloadsOnceWithProgress) {
  const std::string content(1'000'000, 'm');
  std::promise<void> reported;  // The second half waits for it, so that the first is seen by itself.
  const test::HttpServer server(
      [&, told = reported.get_future().share()](const auto&, test::Responder& responder) {
        responder.begin(200);  // Without a length, the progress goes by the expected one.
        responder.write(content.substr(0, content.size() / 2));
        told.wait_for(test::patience);
        responder.write(content.substr(content.size() / 2));
      });
  const test::TempFolder folder;
  test::write_file(folder / "voice/model.bin", "wrong size");
  WhisperModel model(folder / "voice", spec_of(content, server.url()));
  EXPECT_EQ(error_of(model.transcribe(std::vector{0.5F}, {})), "speech model not installed");

  std::vector<float> fractions;
  for (int round = 0; round < 2; ++round) {
    must(model.download(net::HttpClient(), [&](float fraction) {
      // Only the first report may set the promise, since a second set_value would throw; in the
      // second round the list is no longer empty.
      if (fractions.empty()) reported.set_value();
      fractions.push_back(fraction);
    }));
  }
  EXPECT_EQ(test::read_file(model.model_path()), content);
  EXPECT_EQ(server.requests().size(), 1U);
  EXPECT_THAT(fractions, testing::SizeIs(testing::AllOf(testing::Ge(2), testing::Le(4))));
  EXPECT_TRUE(std::ranges::is_sorted(fractions) && fractions.back() == 1);
  // The server holds the second half back until this report or the timeout, so a first report made
  // in time cannot exceed 500,000 of 1,000,000 bytes, or 0.5.
  EXPECT_THAT(fractions.front(), testing::AllOf(testing::Ge(0.25), testing::Le(0.5)));

  EXPECT_EQ(WhisperModel(folder / "other", spec_of(content), folder / "voice").model_path(),
            model.model_path());
}

// However the server measures the body, a download that is done says so last.
TEST(WhisperModel, AFinishedDownloadReportsTheWhole) {
  const std::string content(700'000, 'm');
  const test::HttpServer server([&](const test::ServedRequest& request, test::Responder& responder) {
    if (request.target == "/measured") return responder.send(200, content);
    // Chunked, the body's own length is what counts, not the one declared beside it.
    const auto declared = request.target == "/overstated" ? content.size() + 7'000 : content.size() / 3;
    // For 700,000 bytes the server declares 707,000 or 233,333, so counting against the header
    // would end near 0.99 or pass 1 with the third of the seven writes.
    responder.begin(200, {{"Content-Length", std::to_string(declared)}});
    for (std::size_t offset = 0; offset < content.size(); offset += 100'000) {
      responder.write(content.substr(offset, 100'000));
    }
  });
  for (const auto* target : {"/measured", "/overstated", "/understated"}) {
    const test::TempFolder folder;
    WhisperModel model(folder.path(), spec_of(content, server.url(target)));
    std::vector<float> fractions;
    must(model.download(net::HttpClient(), [&](float fraction) { fractions.push_back(fraction); }));
    ASSERT_FALSE(fractions.empty()) << target;
    EXPECT_EQ(fractions.back(), 1) << target;
    EXPECT_TRUE(std::ranges::is_sorted(fractions)) << target;
  }
}

TEST(WhisperModel, AWrongCutOrEndlessBodyLeavesNoFile) {
  const std::string content(300'000, 'm');
  const test::HttpServer server([&](const test::ServedRequest& request, test::Responder& responder) {
    if (request.target == "/wrong") return responder.send(200, std::string(content.size(), 'x'));
    responder.begin(200);
    // One write is 299,999 bytes, one short of the expected size. `/cut` stops there; `/endless`
    // passes the size with its second write and goes on until a write fails because the client has
    // gone.
    while (responder.write(content.substr(1)) && request.target == "/endless") {
    }
    responder.break_off();
  });
  const std::pair<const char*, const char*> cases[] = {
      {"/wrong", "model download failed verification: 300000 bytes, sha256 "},
      {"/cut", "model download: "},
      {"/endless", "model download failed verification: "},
  };
  for (const auto& [target, error] : cases) {
    const test::TempFolder folder;
    WhisperModel model(folder.path(), spec_of(content, server.url(target)));
    EXPECT_THAT(error_of(model.download(net::HttpClient(), [](float fraction) { EXPECT_LE(fraction, 1); })),
                StartsWith(std::string("speech transcription failed: ") + error));
    EXPECT_TRUE(is_empty(folder.path())) << target;
  }
}

// With TAVIX_SPEECH_MODEL naming a file of real weights, the words are really recognised.
TEST(WhisperModel, TranscribesWithTheRealEngine) {
  const auto real_weights = os::environment_variable("TAVIX_SPEECH_MODEL");
  const auto content = real_weights ? test::read_file(*real_weights) : test::tiny_speech_model();
  const test::TempFolder folder;
  test::write_file(folder / "model.bin", content);
  WhisperModel model(folder.path(), spec_of(content));
  const auto samples = spoken("Hello world");
  // After the first round the file holds junk of the same size, so the later rounds only succeed
  // with the model kept in memory.
  for (const auto& hint : std::vector<std::optional<std::string>>{"en-US", std::nullopt, "Deutsch"}) {
    EXPECT_THAT(text::to_lower(must(model.transcribe(samples, hint))),
                testing::MatchesRegex("hello,? world.?"));
    // The model is loaded once: what becomes of the file no longer matters.
    test::write_file(folder / "model.bin", std::string(content.size(), 'x'));
  }
}

TEST(WhisperModel, ACorruptModelIsAnErrorAndCanBeDownloadedAgain) {
  const auto content = test::tiny_speech_model();
  const test::HttpServer server(
      [&](const auto&, test::Responder& responder) { responder.send(200, content); });
  const std::vector<float> samples(16'000, 0.1F);
  const test::TempFolder folder;
  auto damaged = content;
  // Byte 44 starts the twelfth 32-bit number of the file, as tiny_speech_model writes it. The size
  // stays right, so the file still counts as installed and the damage shows only on loading.
  damaged[44] = 99;  // The type of the weights: on this, the engine would abort.
  test::write_file(folder / "model.bin", damaged);
  WhisperModel model(folder.path(), spec_of(content, server.url()));
  const auto damage_error = "speech transcription failed: load model: the model file is damaged";
  EXPECT_EQ(error_of(model.transcribe(samples, {})), damage_error);
  // The failed load ends the installed state, which lets the download below run although the file
  // has the right size.
  EXPECT_FALSE(model.is_installed());

  must(model.download(net::HttpClient(), [](float) {}));
  EXPECT_EQ(must(model.transcribe(samples, {})), "Hello world.");
  // A new download drops the loaded model, so the next transcription reads the file again.
  test::write_file(folder / "model.bin", "wrong size");
  must(model.download(net::HttpClient(), [](float) {}));
  // Were the old model still in memory, this would answer "Hello world." and not the error.
  test::write_file(folder / "model.bin", damaged);
  EXPECT_EQ(error_of(model.transcribe(samples, {})), damage_error);

  test::write_file(folder / "model.bin", "no model");
  EXPECT_THAT(error_of(WhisperModel(folder.path(), spec_of("no model")).transcribe(samples, {})),
              StartsWith("speech transcription failed: load model: "));
}

// A hint is trimmed, cut at `-` or `_` and put in lower case. What is left must be letters alone,
// more than one and fewer than nine: `en1` and `ninechars` give nothing, and `-en` leaves an empty
// part.
TEST(Speech, NormalisesHintsSegmentsAndBlocks) {
  const std::pair<const char*, std::optional<std::string>> hints[] = {
      {"en-US", "en"},     {" PT_br ", "pt"},    {"Deutsch", "deutsch"}, {"auto", "auto"},
      {"x", std::nullopt}, {"e1", std::nullopt}, {"en1", std::nullopt},  {"ninechars", std::nullopt},
      {" ", std::nullopt}, {"", std::nullopt},   {"-en", std::nullopt},
  };
  for (const auto& [hint, code] : hints) EXPECT_EQ(normalize_language(hint), code) << hint;
  EXPECT_EQ(normalize_language(std::nullopt), std::nullopt);
  EXPECT_EQ(join_segments(std::vector<std::string>{" Hello", "", "  ", " world. "}), "Hello world.");

  EXPECT_EQ(core::resample_to_16k(std::vector<float>(960), 2, 48'000).size(), 160U);
  // Frames are averaged to 1, 5 and 4, the last because its missing channel counts as zero: 8 / 2.
  // Doubling the rate puts 3 and 4.5 between them and nothing after the last.
  EXPECT_THAT(core::resample_to_16k(std::vector<float>{0, 2, 4, 6, 8}, 2, 8'000),
              testing::ElementsAre(1, 3, 5, 4.5, 4));
}

}  // namespace
}  // namespace tavix::whisper
