#pragma once

#include <tavix/model_openai/transport.h>

namespace tavix::model_openai {

// A detached call takes a connection of its own. On a pooled one that turns out to be dead, the HTTP client
// sends the request again, and a detached call promises to send it once.
enum class Connection { Pooled, Detached };

// Sends within the transport's time limits, unless the request has its own.
net::HttpResult<net::HttpResponse> exchange(const Transport& transport, Connection connection,
                                            net::HttpRequest request);

// The pieces of a streamed body. A provider writes each piece of the reply as the model makes it, a packet
// each, and a reader that takes every packet as it lands wakes once for each: that costs far more than the
// piece itself. So after a small read the next pieces may gather for a moment; what a read brought has been
// handed on by then, and nothing is held back that has already arrived.
class StreamReads {
 public:
  explicit StreamReads(net::HttpResponse& reply) : reply_(reply) {}

  // Empty at the end.
  net::HttpResult<std::string> next();

 private:
  net::HttpResponse& reply_;
  bool last_was_small_ = false;
};

}  // namespace tavix::model_openai
