// How each of the two programs knows that the other is the one it was paired with.
#pragma once

#include <stop_token>
#include <string>

#include <tavix/os/files.h>

namespace tavix::skerv {

struct TrustedImage {
  std::string sha256;
  // With a minisign key, the file must also have a valid signature beside it, in NAME.minisig.
  std::string public_key;
};

// Checks the open file, so that what was checked is what is then used; `path` only leads to the signature.
Result<> verify_image(const os::Descriptor& image, const os::Path& path, const TrustedImage& trusted,
                      const std::stop_token& cancel);

// The process at the other end runs as this user, from the trusted image.
Result<> verify_pipe_peer(const os::Descriptor& socket, const TrustedImage& trusted,
                          const std::stop_token& cancel);

}  // namespace tavix::skerv
