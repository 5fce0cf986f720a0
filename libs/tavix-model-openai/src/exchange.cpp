#include "exchange.h"

#include <thread>

namespace tavix::model_openai {
namespace {

// A reader that is behind takes this much or more at once, and reads on at once.
constexpr std::size_t small_read = 32 * 1024;
// At most a thousand wake-ups a second, and no piece of text later by more than this.
constexpr auto gathering = std::chrono::milliseconds(1);

}  // namespace

net::HttpResult<net::HttpResponse> exchange(const Transport& transport, Connection connection,
                                            net::HttpRequest request) {
  request.connect_timeout = transport.connect_timeout;
  request.timeout = request.timeout.value_or(transport.request_timeout);
  request.stop = transport.stopping;
  if (connection == Connection::Pooled) return transport.http.send(std::move(request));
  return net::HttpClient(transport.http.options()).send(std::move(request));
}

net::HttpResult<std::string> StreamReads::next() {
  if (last_was_small_) std::this_thread::sleep_for(gathering);
  auto piece = TRY(reply_.read_some());
  last_was_small_ = piece.size() < small_read;
  return piece;
}

}  // namespace tavix::model_openai
