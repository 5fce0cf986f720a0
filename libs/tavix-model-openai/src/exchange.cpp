#include "exchange.h"

namespace tavix::model_openai {

net::HttpResult<net::HttpResponse> exchange(const Transport& transport, Connection connection,
                                            net::HttpRequest request) {
  request.connect_timeout = transport.connect_timeout;
  request.timeout = request.timeout.value_or(transport.request_timeout);
  request.stop = transport.stopping;
  if (connection == Connection::Pooled) return transport.http.send(std::move(request));
  return net::HttpClient(transport.http.options()).send(std::move(request));
}

}  // namespace tavix::model_openai
