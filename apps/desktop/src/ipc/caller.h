#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

namespace tavix::ipc {

// The page that made a call. A handler that needs it takes `const Caller&` as its first parameter.
// It may be copied and used from any thread.
struct Caller {
  // False for a page of the remote server that server.txt names.
  bool is_embedded_page = true;

  // A per-call channel is an id that the page makes up and passes as an argument. This delivers one JSON
  // text to that page alone, as the event "channel://ID", and answers false once the page is gone.
  std::function<bool(std::string_view channel_id, std::string_view json)> send_on_channel;

  // Requested when the page is replaced by another load, or its process dies.
  std::stop_token page_gone;
};

}  // namespace tavix::ipc
