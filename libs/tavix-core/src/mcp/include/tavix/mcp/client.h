// A client of the Model Context Protocol: JSON-RPC 2.0 over a child's standard streams or streamable HTTP.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>
#include <tavix/mcp/error.h>
#include <tavix/mcp/secrets.h>
#include <tavix/mcp/server_spec.h>

namespace tavix {
class KnownSecrets;
}

namespace tavix::net {
class HttpClient;
}

namespace tavix::mcp {

struct McpTool {
  std::string name;
  std::optional<std::string> description;
  json::Value input_schema;
  std::optional<json::Value> annotations;

  // By the server's own word.
  bool is_read_only() const;

  static constexpr auto fields = json::fields("name", &McpTool::name,                 //
                                              "description", &McpTool::description,   //
                                              "inputSchema", &McpTool::input_schema,  //
                                              "annotations", json::omitted_if_empty(&McpTool::annotations));
};

class Transport;
struct UnreadableReply;

// One session with one server, for one thread at a time. Call initialize() first. HTTP exchanges have time
// limits; a child may take as long as it likes, and only `stop` ends the wait for it. Destroying the client
// ends the child with all that it started. No failure repeats a secret that the server was given.
class McpClient {
 public:
  // Starts the child, if there is one, and sends nothing. `http`, and `secrets` when given, must outlive the
  // client; what a failure quotes of the child's last words is then cut outside every secret it knows.
  static McpResult<McpClient> open(const McpServerSpec& spec, const net::HttpClient& http,
                                   const KnownSecrets* secrets = nullptr);
  McpClient(McpClient&&) noexcept;
  ~McpClient();

  McpResult<> initialize(const std::stop_token& stop = {});
  // The first page of them, in the server's order.
  McpResult<std::vector<McpTool>> list_tools(const std::stop_token& stop = {});
  // The result as it came, even when it says that the tool failed.
  McpResult<json::Value> call_tool(std::string_view name, json::Value arguments,
                                   const std::stop_token& stop = {});

 private:
  McpClient(std::unique_ptr<Transport> transport, const McpServerSpec& spec);

  // `explain` says why a reply that the JSON reader refuses cannot be taken, where it can say more than the
  // reader. It conceals with `secrets` only what it cuts; the error that it gives is concealed whole.
  using Explanation = McpError (*)(const UnreadableReply& reply, const SecretFilter& secrets);
  McpResult<json::Value> request(std::string_view method, json::Value params, const std::stop_token& stop,
                                 Explanation explain = nullptr);
  McpError concealed(const McpError& error) const;

  std::unique_ptr<Transport> transport_;
  SecretFilter secrets_;
  std::uint64_t next_id_ = 1;
};

}  // namespace tavix::mcp
