#pragma once

#include <string>
#include <string_view>

#include <tavix/testing/paths.h>

namespace tavix::test {

// A fresh key pair, made and used by the minisign program.
class Signer {
 public:
  Signer();

  // The text of the .pub file.
  std::string public_key() const;
  // The text of the .minisig file.
  std::string sign(std::string_view content, const std::string& trusted_comment = "test") const;

 private:
  TempFolder folder_;
};

}  // namespace tavix::test
