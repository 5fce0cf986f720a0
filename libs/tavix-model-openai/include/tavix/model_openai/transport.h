#pragma once

#include <stop_token>

#include <tavix/base/clock.h>
#include <tavix/net/http.h>

namespace tavix {
class KnownSecrets;
}

namespace tavix::model_openai {

// How model clients reach the outside. What it refers to must outlive them.
struct Transport {
  const net::HttpClient& http;
  // For the pauses between retries.
  Clock& clock;
  // Ends calls in progress: the program's quit, and for a turn's client also the turn's cancel.
  std::stop_token stopping;

  Duration connect_timeout = 30s;
  // For one whole exchange, to the last byte of the reply.
  Duration request_timeout = 30min;
  // When given, a text of the provider's that is cut to a length is concealed before it is cut.
  const KnownSecrets* secrets = nullptr;
};

}  // namespace tavix::model_openai
