/*
 * Gets the speech model onto the disk, verifies it and runs transcriptions with it. Whether the
 * model is installed is judged by size alone, which is cheap enough to ask often, while the digest
 * is checked during a download and again before the engine is loaded. The loaded engine is shared
 * under engine_mutex_: transcribe takes a reference to it and works without the lock, and download
 * drops it after putting a new file in place.
 */
#include <algorithm>

#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/whisper/model.h>

#include "engine.h"

namespace tavix::whisper {
namespace {

constexpr auto network_patience = 30s;
constexpr std::uint64_t progress_step = 256 * 1024;
constexpr std::size_t min_language_length = 2;
constexpr std::size_t max_language_length = 8;

// Digests are compared as text, so the one in a ModelSpec must be written the way encode_hex
// writes it.
Result<std::string> sha256_of(const os::Path& path) {
  const auto file = TRY(os::open_regular_file(path));
  return encode_hex(TRY(os::digest_file(file, crypto::Hash::Sha256)));
}

}  // namespace

ModelSpec ModelSpec::built_in(std::string url) {
  return {.file_name = "ggml-base-q5_1.bin",
          .url = std::move(url),
          .sha256 = "422f1ae452ade6f30a004d7e5c6a43195e4433bc370bf23fac9cc591f01a8898",
          .size = 59'707'625};
}

WhisperModel::WhisperModel(os::Path folder, ModelSpec spec, std::optional<os::Path> shipped_folder)
    : folder_(std::move(folder)), spec_(std::move(spec)), shipped_folder_(std::move(shipped_folder)) {}

bool WhisperModel::has_expected_size(const os::Path& file) const {
  // With an error code, a missing or unreadable file gives false instead of an exception.
  std::error_code ignored;
  return is_regular_file(file, ignored) && file_size(file, ignored) == spec_.size;
}

os::Path WhisperModel::model_path() const {
  // A shipped copy of the wrong size is passed over. The path in folder_ is then returned even if
  // nothing lies there yet.
  const bool is_shipped = shipped_folder_ && has_expected_size(*shipped_folder_ / spec_.file_name);
  return (is_shipped ? *shipped_folder_ : folder_) / spec_.file_name;
}

bool WhisperModel::is_installed() const {
  return has_expected_size(model_path());
}

Result<void, core::SpeechError> WhisperModel::download(const net::HttpClient& http,
                                                       FunctionRef<void(float)> on_progress) {
  if (is_installed()) return {};
  TRY(fetch(http, on_progress).map_error(core::transcription_failed));
  // The lock is taken after the fetch, so a long download does not hold up transcriptions. Those
  // already running keep the old engine through their own reference, and the next one loads the
  // new file.
  const MutexLock lock(engine_mutex_);
  engine_.reset();
  return {};
}

Result<> WhisperModel::fetch(const net::HttpClient& http, FunctionRef<void(float)> on_progress) const {
  if (spec_.url.empty()) return fail("model download: no download address is configured");
  TRY(os::create_private_folders(folder_).context("create model dir: "));
  // The status is not looked at: an error page fails the verification like any other wrong body.
  auto response = TRY(http.send({.url = spec_.url,
                                 .connect_timeout = network_patience,
                                 .stall_timeout = network_patience,
                                 .follow_redirects = true})
                          .context("model download: "));
  // Used for the progress display alone. Without a declared length the expected size serves, and
  // the minimum of 1 avoids dividing by zero.
  const auto total =
      static_cast<float>(std::max<std::uint64_t>(response.content_length().value_or(spec_.size), 1));
  auto staged = TRY(os::StagedFile::create(folder_ / spec_.file_name).context("stage model: "));

  crypto::Hasher hasher(crypto::Hash::Sha256);
  std::uint64_t received = 0;
  float fraction = 0;
  // The loop goes on at exactly the expected size, to see whether the body really ends there, and
  // stops once it is exceeded, so an endless body cannot fill the disk.
  for (std::uint64_t reported = 0; received <= spec_.size;) {
    const auto piece = TRY(response.read_some().context("model download: "));
    if (piece.empty()) break;
    TRY(staged.write(piece).context("stage model: "));
    hasher.update(piece);
    received += piece.size();
    // Reports after at least 256 KiB of news, or on reaching the full size. With nothing reported
    // yet, 200,000 bytes are passed over and 300,000 are reported. The next report is then due at
    // 562,144, counted from the last one.
    if (received - reported < progress_step && received != spec_.size) continue;
    fraction = std::min(static_cast<float>(received) / total, 1.0F);
    on_progress(fraction);
    reported = received;
  }
  if (const auto digest = encode_hex(hasher.finish()); received != spec_.size || digest != spec_.sha256) {
    return fail("model download failed verification: {} bytes, sha256 {}", received, digest);
  }

  // Once more, from the disk.
  if (const auto stored = TRY(sha256_of(staged.staging_path()).context("read staged model: "));
      stored != spec_.sha256) {
    return fail("model download failed verification: expected sha256 {}, got {}", spec_.sha256, stored);
  }
  // Up to here the model's own path is untouched, so a failed download never leaves a partial file
  // there.
  TRY(staged.commit().context("place model: "));
  // A declared length that was not the body's own would leave the bar short of its end.
  if (fraction < 1) on_progress(1);
  return {};
}

Result<std::shared_ptr<const Engine>> WhisperModel::engine() {
  // Held while hashing and loading, so that simultaneous first calls wait for one load instead of
  // each doing their own.
  const MutexLock lock(engine_mutex_);
  if (engine_) return engine_;
  // The engine trusts the file and ends the process on a damaged header, so it gets only the right bytes.
  const auto file = model_path();
  if (TRY(sha256_of(file)) != spec_.sha256) {
    // Its size says "installed": left in place, it would never be downloaded again.
    // Should the removal fail, the next load finds the same digest and refuses the file again.
    if (file == folder_ / spec_.file_name) os::remove_file(file).ignore();
    return fail("the model file is damaged");
  }
  // If loading fails, engine_ stays empty and the next call tries again.
  return engine_ = TRY(Engine::load(file));
}

Result<std::string, core::SpeechError> WhisperModel::transcribe(
    std::span<const float> samples, const std::optional<std::string>& language_hint, std::stop_token stop) {
  // Nothing to transcribe is not an error, even when no model is installed.
  if (samples.empty()) return std::string();
  if (!is_installed()) return fail(core::model_not_installed());
  // This reference keeps the engine alive should a download reset engine_ in the meantime.
  const auto loaded = TRY(engine().context("load model: ").map_error(core::transcription_failed));
  const auto segments = TRY(loaded->segments_of(samples, normalize_language(language_hint), std::move(stop))
                                .map_error(core::transcription_failed));
  return join_segments(segments);
}

std::optional<std::string> normalize_language(const std::optional<std::string>& hint) {
  if (!hint) return std::nullopt;
  const auto tag = text::trim(*hint);
  // Keeps what comes before the first separator, or the whole tag if there is none: "pt-BR"
  // becomes "pt".
  auto code = text::to_ascii_lower(tag.substr(0, tag.find_first_of("-_")));
  const bool only_letters = std::ranges::all_of(code, [](char byte) { return byte >= 'a' && byte <= 'z'; });
  // The length check also catches an empty code, which passes as "only letters". Whether the
  // engine knows the language is left to segments_of.
  if (!only_letters || code.size() < min_language_length || code.size() > max_language_length)
    return std::nullopt;
  return code;
}

std::string join_segments(std::span<const std::string> segments) {
  std::vector<std::string_view> trimmed;
  for (const auto& segment : segments) {
    // Blank segments are dropped, as they would leave double spaces: " Hello", "  " and " world "
    // give "Hello world". The views point into the caller's segments, and join copies them before
    // returning.
    if (!text::is_blank(segment)) trimmed.push_back(text::trim(segment));
  }
  return text::join(trimmed, " ");
}

}  // namespace tavix::whisper
