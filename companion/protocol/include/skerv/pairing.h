// The pairing file: the SHA-256 of the two programs that accept each other, as two lines of hexadecimal
// digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/os/files.h>

namespace tavix::skerv {

// Each is 32 bytes.
struct Pairing {
  std::string desktop_sha256;
  std::string companion_sha256;
};

std::optional<std::string> parse_digest(std::string_view digits);

// The program's data folder, which this does not create.
Result<os::Path> pairing_folder();

// The failures are the sentences that the user sees.
Result<Pairing> read_pairing();
Result<> write_pairing(std::string_view desktop_digits, std::string_view companion_digits);
Result<> remove_pairing();

}  // namespace tavix::skerv
