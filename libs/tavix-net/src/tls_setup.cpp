/*
 * Opens the TCP connection to a server and prepares the OpenSSL objects that check its
 * certificate. open_socket() gives back the first address that answers. trusting() makes a context
 * that demands a chain up to a known root, and expect_certificate_of() binds one session to one
 * host. The chain check alone would accept another host's certificate, so a session needs both
 * before its handshake.
 */
#include "tls_setup.h"

#include <algorithm>

#include <openssl/x509v3.h>

#include <tavix/os/socket.h>

namespace tavix::net {
namespace {

constexpr std::size_t max_addresses_tried = 4;

}  // namespace

Result<os::Descriptor, ErrorOf<TlsFailure>> open_socket(const Endpoint& server, Duration address_limit,
                                                        const Wait& wait) {
  auto addresses = os::resolve_host(server.host, server.port, wait);
  if (!addresses) return fail(TlsFailure::Resolve, addresses.error().message());
  addresses->resize(std::min(addresses->size(), max_addresses_tried));

  // Survives only if the lookup succeeds with an empty list; otherwise the last address's error
  // replaces it.
  std::string cause = "the host has no address";
  for (const auto& address : *addresses) {
    // With 10 s per address and 3 s left in `wait`, this attempt gets 3 s.
    const auto limit = std::min(address_limit, wait.remaining().value_or(address_limit));
    auto socket = os::connect_to(address, Wait::at_most(limit, wait.stop));
    if (socket) return std::move(*socket);
    cause = socket.error().message();
  }
  return fail(TlsFailure::Connect, cause);
}

TlsContext trusting(const std::string& ca_file) {
  TlsContext context(SSL_CTX_new(TLS_client_method()));
  if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1) return nullptr;
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  const int loaded = ca_file.empty() ? SSL_CTX_set_default_verify_paths(context.get())
                                     : SSL_CTX_load_verify_file(context.get(), ca_file.c_str());
  return loaded == 1 ? std::move(context) : nullptr;
}

bool expect_certificate_of(SSL* session, std::string host) {
  // An empty name would turn the check of the name off.
  if (host.empty()) return false;
  // Only a name is announced to the server.
  if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str()) == 1) return true;
  // Refuses patterns such as w*.example.com; *.example.com still matches.
  SSL_set_hostflags(session, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set1_host(session, host.c_str()) == 1 &&
         SSL_ctrl(session, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, host.data()) == 1;
}

}  // namespace tavix::net
