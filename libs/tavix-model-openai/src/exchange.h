#pragma once

#include <tavix/model_openai/transport.h>

namespace tavix::model_openai {

// A detached call takes a connection of its own. On a pooled one that turns out to be dead, the HTTP client
// sends the request again, and a detached call promises to send it once.
enum class Connection { Pooled, Detached };

// Sends within the transport's time limits, unless the request has its own.
net::HttpResult<net::HttpResponse> exchange(const Transport& transport, Connection connection,
                                            net::HttpRequest request);

}  // namespace tavix::model_openai
