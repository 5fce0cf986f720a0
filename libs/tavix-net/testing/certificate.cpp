/*
 * Has the openssl program make a short-lived self-signed certificate and its key, for tests that
 * serve TLS on loopback.
 */
#include <tavix/os/process.h>
#include <tavix/testing/certificate.h>
#include <tavix/testing/testing.h>

namespace tavix::test {

Certificate::Certificate(const std::vector<std::string>& hosts) {
  // Clients match the host against these names, and an address needs an IP entry:
  // HttpServer::url() uses 127.0.0.1.
  std::string names = "subjectAltName=DNS:localhost,IP:127.0.0.1";
  for (const auto& host : hosts) names += ",DNS:" + host;
  const auto made = must(
      os::run({.program = "openssl",
               .arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-noenc",
                             "-days", "2", "-subj", "/CN=" + folder_.path().filename().string(), "-addext",
                             names, "-keyout", key_file(), "-out", file()}}));
  if (!made.succeeded()) throw std::runtime_error("openssl failed: " + made.errors);
}

}  // namespace tavix::test
