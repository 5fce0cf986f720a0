/*
 * Keeps two digests as text in one small file and gives them back as bytes. Both writing and
 * reading pass each digest through parse_digest, and reading also insists on the exact file size,
 * so a cut or extended file is refused.
 */
#include "skerv/pairing.h"

#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/os/environment.h>

#include "context/identity.h"

namespace tavix::skerv {
namespace {

constexpr std::string_view file_name = "skerv-pairing-v1";
constexpr std::size_t digest_digits = 64;
constexpr std::size_t file_size = 2 * (digest_digits + 1);
// The file has 2 * (64 + 1) = 130 bytes. Reading up to 132 lets one extra byte show, where a limit
// of 130 would hide it.
constexpr std::size_t read_limit = file_size + 2;

Result<std::string> read_text(const os::Path& path) {
  const auto file = TRY(os::open_regular_file(path));
  auto bytes = TRY(os::read_up_to(file, read_limit));
  if (!text::is_valid_utf8(bytes)) return fail("not UTF-8");
  return bytes;
}

}  // namespace

std::optional<std::string> parse_digest(std::string_view digits) {
  return digits.size() == digest_digits ? decode_hex(digits).ok() : std::nullopt;
}

Result<os::Path> pairing_folder() {
  return TRY(os::data_home().or_fail("Local AppData is unavailable")) / context::identifier;
}

Result<Pairing> read_pairing() {
  const auto path = TRY(pairing_folder()) / file_name;
  const auto content = TRY(read_text(path).or_fail("Skerv pairing is unavailable. Run --skerv-pair."));
  // Two lines ended by "\r\n" make 132 bytes and are refused. With "\r\n" only between the digests
  // there are 64 + 2 + 64 = 130, which passes.
  if (const auto lines = text::lines(content); content.size() == file_size && lines.size() == 2) {
    const auto desktop = parse_digest(lines[0]);
    const auto companion = parse_digest(lines[1]);
    if (desktop && companion) return Pairing{*desktop, *companion};
  }
  return fail("Invalid Skerv pairing. Run --skerv-pair again.");
}

Result<> write_pairing(std::string_view desktop_digits, std::string_view companion_digits) {
  constexpr std::string_view not_saved = "Could not save Skerv pairing";
  // Both digests are checked before anything is written, so a mistyped one leaves an earlier
  // pairing as it was.
  if (!parse_digest(desktop_digits)) return fail("Invalid Tavix SHA-256");
  if (!parse_digest(companion_digits)) return fail("Invalid Skerv SHA-256");
  const auto folder = TRY(pairing_folder());
  // Called for its effect alone: pairing_folder only names the folder, and the file needs it to
  // exist.
  TRY(context::app_data_dir().or_fail(not_saved));
  return os::replace_file(folder / file_name, fmt::format("{}\n{}\n", desktop_digits, companion_digits))
      .or_fail(not_saved);
}

// Unlike pairing, this has one sentence for every failure, a folder that cannot be named included.
Result<> remove_pairing() {
  constexpr std::string_view not_removed = "Could not remove Skerv pairing";
  const auto path = TRY(pairing_folder().or_fail(not_removed)) / file_name;
  return os::remove_file(path).or_fail(not_removed);
}

}  // namespace tavix::skerv
