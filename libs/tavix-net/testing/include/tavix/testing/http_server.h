#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/net/http.h>
#include <tavix/testing/certificate.h>

namespace tavix::test {

struct ServedRequest {
  std::string method;
  std::string target;  // the path and the query
  std::vector<net::Header> headers;
  std::string body;

  // Empty when it was not sent.
  std::string header(std::string_view name) const {
    return std::string(net::find_header(headers, name).value_or(""));
  }
};

// The answer to one request: send() it whole, or begin() and write() it piece by piece. A handler that
// does neither closes the connection without a word.
class Responder {
 public:
  virtual void send(int status, std::string_view body, std::vector<net::Header> headers = {}) = 0;
  virtual void begin(int status, std::vector<net::Header> headers = {}) = 0;
  // False once the client has gone.
  virtual bool write(std::string_view piece) = 0;
  // Closes the connection in the middle of the body.
  virtual void break_off() = 0;
  // Requested when the server is destroyed.
  virtual std::stop_token stopping() const = 0;

  // Keeps the client waiting until then.
  void hang() const;

 protected:
  ~Responder() = default;
};

// An HTTP/1.1 server on a free loopback port, with TLS when it has a certificate. Each connection has a
// thread, on which the handler runs.
class HttpServer {
 public:
  using Handler = std::function<void(const ServedRequest&, Responder&)>;

  explicit HttpServer(Handler handler, const Certificate* certificate = nullptr);
  ~HttpServer();

  std::uint16_t port() const;
  std::string url(std::string_view target = "") const;
  // The rule that brings a client here when it asks for port 443 of `host`.
  net::ConnectTo standing_in_for(std::string host) const {
    return {{std::move(host), 443}, {"127.0.0.1", port()}};
  }

  std::vector<ServedRequest> requests() const;
  std::size_t connection_count() const;

 private:
  class State;
  std::unique_ptr<State> state_;
};

}  // namespace tavix::test
