#pragma once

#include <string>
#include <vector>

#include <tavix/testing/paths.h>

namespace tavix::test {

// A fresh self-signed certificate for the given host names ("*.example.com" too), "localhost" and
// 127.0.0.1. It is its own authority: a client trusts it by taking file() as its CA file.
class Certificate {
 public:
  explicit Certificate(const std::vector<std::string>& hosts = {});

  std::string file() const { return folder_ / "certificate.pem"; }
  std::string key_file() const { return folder_ / "key.pem"; }

 private:
  TempFolder folder_;
};

}  // namespace tavix::test
