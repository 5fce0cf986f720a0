// How the TLS stream and the WebSocket reach a server, and what they demand of its certificate.
#pragma once

#include <string>

#include <openssl/ssl.h>

#include <tavix/base/c_handle.h>
#include <tavix/net/tls_stream.h>
#include <tavix/os/descriptor.h>

namespace tavix::net {

using TlsContext = CHandle<SSL_CTX, SSL_CTX_free>;

// Tries the first few addresses of the host, each for `address_limit`. `wait` covers all that and the lookup.
Result<os::Descriptor, ErrorOf<TlsFailure>> open_socket(const Endpoint& server, Duration address_limit,
                                                        const Wait& wait);

// Trusts the system's roots when `ca_file` is empty. Null when it cannot be made.
TlsContext trusting(const std::string& ca_file);

// `host` is a name or an IP address. False when it is neither.
bool expect_certificate_of(SSL* session, std::string host);

}  // namespace tavix::net
