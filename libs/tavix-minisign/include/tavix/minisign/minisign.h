// Checks the detached signatures that `minisign -S` makes. Safe on any thread.
//
//   const auto key = TRY(minisign::PublicKey::parse(setting));
//   const auto signature = TRY(minisign::Signature::read(minisig_text, key));
//   TRY(signature.verify(content));
#pragma once

#include <string>
#include <string_view>

#include <tavix/base/result.h>
#include <tavix/os/descriptor.h>

namespace tavix::minisign {

struct PublicKey {
  std::string id;
  std::string bytes;

  // The text of a .pub file, its second line alone, or the whole file in base64.
  static Result<PublicKey> parse(std::string_view text);
};

// A signature that `key` is known to have made; what is left to check is that it belongs to the content.
class Signature {
 public:
  // From the text of a .minisig file. The legacy form (`minisign -l`) is refused.
  static Result<Signature> read(std::string_view text, const PublicKey& key);

  // Written by the signer, and covered by the signature.
  const std::string& trusted_comment() const { return trusted_comment_; }

  Result<> verify(std::string_view content) const;
  // The rest of an open file.
  Result<> verify_file(const os::Descriptor& file) const;

 private:
  Signature() = default;
  Result<> verify_digest(std::string_view digest) const;

  std::string key_;
  std::string bytes_;
  std::string trusted_comment_;
};

}  // namespace tavix::minisign
