/*
 * Decides whether an open file, or the process at the other end of a socket, is the paired
 * program. The digest is compared first, and the signature only when there is a key. For a
 * process, the kernel's record of the peer leads to the image it runs, which then goes through the
 * same verify_image.
 */
#include "skerv/peer.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <tavix/minisign/minisign.h>

namespace tavix::skerv {
namespace {

constexpr std::size_t max_signature_size = 16 * 1024;

Result<bool> sha256_file_matches(const os::Descriptor& file, std::string_view expected,
                                 const std::stop_token& cancel) {
  crypto::Hasher hasher(crypto::Hash::Sha256);
  while (true) {
    const auto piece = TRY(file.read_some(Wait::until_stopped(cancel)));
    // An empty piece is the end of the file. The expected digest is the 32 raw bytes, not their
    // hexadecimal digits.
    if (piece.empty()) return hasher.finish() == expected;
    hasher.update(piece);
  }
}

Result<> verify_signature(const os::Descriptor& image, const os::Path& path, std::string_view public_key) {
  const auto key = TRY(minisign::PublicKey::parse(public_key));
  const auto text = TRY(os::read_file(path.string() + ".minisig", max_signature_size));
  const auto signature = TRY(minisign::Signature::read(text, key));
  // Hashing has moved the offset to the end, while the signature is over the whole file.
  if (lseek(image.get(), 0, SEEK_SET) != 0) return os::fail_system();
  return signature.verify_file(image);
}

}  // namespace

Result<> verify_image(const os::Descriptor& image, const os::Path& path, const TrustedImage& trusted,
                      const std::stop_token& cancel) {
  if (!TRY(sha256_file_matches(image, trusted.sha256, cancel))) return fail("not the paired program");
  if (trusted.public_key.empty()) return {};
  return verify_signature(image, path, trusted.public_key);
}

Result<> verify_pipe_peer(const os::Descriptor& socket, const TrustedImage& trusted,
                          const std::stop_token& cancel) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return os::fail_system();
  if (peer.uid != geteuid()) return fail("the peer belongs to another user");
  // Opened before the link is read, so that the signal at the end asks about this very process and
  // not about a later one with the same number.
  const auto process = TRY(os::Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, peer.pid, 0))));

  // Opening this link gives the file that the process runs, whatever has become of its name.
  const os::Path link = fmt::format("/proc/{}/exe", peer.pid);
  const auto image = TRY(os::open_regular_file(link));
  // The name serves only to find the signature; without a key it is not used, so failing to read
  // it is no failure here.
  std::error_code unnamed;
  TRY(verify_image(image, read_symlink(link, unnamed), trusted, cancel));

  // While the process lives, its id cannot have passed to another one between those steps.
  if (syscall(SYS_pidfd_send_signal, process.get(), 0, nullptr, 0) != 0) return fail("the peer has ended");
  if (cancel.stop_requested()) return fail("cancelled");
  return {};
}

}  // namespace tavix::skerv
