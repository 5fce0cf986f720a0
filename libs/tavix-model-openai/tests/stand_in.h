/*
 * Lets a client under test talk to what looks like a provider's own host, while its connections go
 * to a local server holding a certificate for that name. The server records the requests for later
 * checks.
 */
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <tavix/model_openai/transport.h>
#include <tavix/testing/http_server.h>

namespace tavix::model_openai {

struct CannedReply {
  std::string body;
  int status = 200;
  std::vector<net::Header> headers;
};

// Answers for a real host name over TLS, with the given replies in order and then with 404.
class StandIn {
 public:
  StandIn(const std::string& host, std::vector<CannedReply> replies)
      : replies_(std::move(replies)),
        certificate_({host}),
        server_([this](const test::ServedRequest&, test::Responder& responder) { answer(responder); },
                &certificate_),
        http_({.ca_file = certificate_.file(), .connect_to = {server_.standing_in_for(host)}}) {}

  Transport transport() { return {http_, clock_}; }
  std::vector<test::ServedRequest> requests() const { return server_.requests(); }

 private:
  void answer(test::Responder& responder) {
    // Atomic, so requests served at once still claim different replies.
    const std::size_t index = next_++;
    if (index >= replies_.size()) return responder.send(404, "");
    responder.send(replies_[index].status, replies_[index].body, replies_[index].headers);
  }

  // Members are built in this order and destroyed in reverse: the server's handler uses the two
  // above it, and the HTTP client needs the certificate's file and the server's endpoint.
  std::vector<CannedReply> replies_;
  std::atomic<std::size_t> next_ = 0;
  test::Certificate certificate_;
  test::HttpServer server_;
  net::HttpClient http_;
  SystemClock clock_;
};

}  // namespace tavix::model_openai
