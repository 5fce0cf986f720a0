/*
 * Runs the minisign program in a temporary folder that holds one key pair, first to make the pair
 * and then to sign with it.
 */
#include <tavix/os/process.h>
#include <tavix/testing/signer.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

void run_minisign(const TempFolder& folder, std::vector<std::string> arguments) {
  const auto ran = must(
      os::run({.program = "minisign", .arguments = std::move(arguments), .working_folder = folder.path()}));
  if (!ran.succeeded()) throw std::runtime_error("minisign failed: " + ran.errors);
}

}  // namespace

Signer::Signer() {
  // -W leaves the secret key without a password, so no run stops to ask for one.
  run_minisign(folder_, {"-G", "-W", "-p", "key.pub", "-s", "key"});
}

std::string Signer::public_key() const {
  return read_file(folder_ / "key.pub");
}

std::string Signer::sign(std::string_view content, const std::string& trusted_comment) const {
  // Replaces the content of the call before.
  write_file(folder_ / "content", content);
  run_minisign(folder_, {"-S", "-s", "key", "-m", "content", "-t", trusted_comment});
  return read_file(folder_ / "content.minisig");
}

}  // namespace tavix::test
