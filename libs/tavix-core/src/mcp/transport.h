#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include <tavix/json/value.h>
#include <tavix/mcp/error.h>
#include <tavix/mcp/server_spec.h>

#include "messages.h"

namespace tavix {
class KnownSecrets;
}

namespace tavix::net {
class HttpClient;
}

namespace tavix::mcp {

inline constexpr std::size_t max_message_size = 64 * 1024 * 1024;

// Carries JSON-RPC messages to one server.
class Transport {
 public:
  virtual ~Transport() = default;

  // Sends the request with this id and gives the whole reply.
  virtual McpResult<Reply> exchange(std::uint64_t id, std::string request, const std::stop_token& stop) = 0;
  virtual McpResult<> notify(std::string notification, const std::stop_token& stop) = 0;
};

// `secrets`, when given, keeps the cut of what the child says last outside every secret that it knows.
McpResult<std::unique_ptr<Transport>> open_stdio_transport(const McpServerSpec& spec,
                                                           const KnownSecrets* secrets = nullptr);
std::unique_ptr<Transport> open_http_transport(const McpServerSpec& spec, const net::HttpClient& http);

// A server numbers its own requests, so an id alone does not make a reply.
inline bool is_reply_to(std::uint64_t id, const json::Value& message) {
  return message["id"].as_unsigned() == id && !message.find("method");
}

inline McpError transport_error(const Error& cause) {
  return {McpFailure::Transport, cause.message()};
}

}  // namespace tavix::mcp
