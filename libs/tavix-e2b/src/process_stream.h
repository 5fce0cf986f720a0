// The Connect protocol, as far as starting a process needs it.
#pragma once

#include <tavix/e2b/client.h>

namespace tavix::e2b {

E2bError from_http(const net::HttpError& error);

std::string connect_envelope(std::string_view message);

// Reads a successful reply to its end, message by message, so that endless output takes no endless memory.
Result<ProcessOutput, E2bError> read_process_reply(net::HttpResponse& response);

}  // namespace tavix::e2b
