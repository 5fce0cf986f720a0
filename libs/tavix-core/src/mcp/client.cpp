#include <tavix/base/text.h>
#include <tavix/mcp/client.h>

#include "messages.h"
#include "transport.h"

namespace tavix::mcp {
namespace {

constexpr std::string_view protocol_version = "2025-06-18";
// Of a name that is not a text, as much as a person takes in at a glance.
constexpr std::size_t max_shown_name_size = 80;

// Concealed before it is cut, so that no cut ends inside a secret.
std::string shown_written(std::string_view given, const SecretFilter& secrets) {
  const auto written = secrets.conceal(given);
  if (written.size() <= max_shown_name_size) return fmt::format("named {}", written);
  return fmt::format("named {}…", text::first_bytes(written, max_shown_name_size));
}

std::string shown_name(const json::Value& name, const SecretFilter& secrets) {
  return name.is_null() ? "which has no name" : shown_written(name.dump(), secrets);
}

std::string tool_fault(std::size_t number, const std::string& name, std::string_view cause) {
  return fmt::format("tool {}, {}: {}", number, name, cause);
}

// The reader takes a reply whole or not at all; this finds the tool that it does not take.
McpError explain_unreadable_tools(const UnreadableReply& reply, const SecretFilter& secrets) {
  const auto tool = unreadable_tool(reply);
  if (!tool) return {McpFailure::Protocol, "invalid JSON-RPC response: " + reply.cause};
  std::string name = "which has no name";
  if (tool->name) {
    const auto read = json::parse(*tool->name);
    name = read ? shown_name(*read, secrets) : shown_written(*tool->name, secrets);
  }
  return {McpFailure::Protocol,
          "invalid tools/list response: " + tool_fault(tool->number, name, tool->cause)};
}

json::Value message(std::string_view method, json::Value params) {
  json::Value value = json::Object{{"jsonrpc", "2.0"}, {"method", method}};
  value.set("params", std::move(params));
  return value;
}

}  // namespace

bool McpTool::is_read_only() const {
  return annotations && (*annotations)["readOnlyHint"].as_bool() == true &&
         (*annotations)["destructiveHint"].as_bool() != true;
}

McpClient::McpClient(std::unique_ptr<Transport> transport, const McpServerSpec& spec)
    : transport_(std::move(transport)), secrets_(spec) {}
McpClient::McpClient(McpClient&&) noexcept = default;
McpClient::~McpClient() = default;

McpResult<McpClient> McpClient::open(const McpServerSpec& spec, const net::HttpClient& http,
                                     const KnownSecrets* secrets) {
  if (!spec.is_stdio()) return McpClient(open_http_transport(spec, http), spec);
  return McpClient(TRY(open_stdio_transport(spec, secrets)), spec);
}

McpResult<> McpClient::initialize(const std::stop_token& stop) {
  const json::Object params{{"protocolVersion", protocol_version},
                            {"capabilities", json::Object()},
                            {"clientInfo", json::Object{{"name", "tavix"}, {"version", "0.1.0"}}}};
  TRY(request("initialize", params, stop));
  return transport_->notify(message("notifications/initialized", json::Object()).dump(), stop)
      .map_error([&](const McpError& error) { return concealed(error); });
}

McpResult<std::vector<McpTool>> McpClient::list_tools(const std::stop_token& stop) {
  const auto result = TRY(request("tools/list", json::Object(), stop, explain_unreadable_tools));
  const auto* const listed = result.find("tools");
  if (!listed) return std::vector<McpTool>();
  const auto refuse = [&](const std::string& cause) {
    return McpError(McpFailure::Protocol, secrets_.conceal("invalid tools/list response: " + cause));
  };
  if (!listed->is_array())
    return json::from_value<std::vector<McpTool>>(*listed).map_error(
        [&](const Error& cause) { return refuse(cause.message()); });
  // A person who sees the server refused is told which of its tools is at fault.
  std::vector<McpTool> tools;
  for (std::size_t index = 0; index < listed->elements().size(); ++index) {
    const auto& given = listed->elements()[index];
    auto tool = json::from_value<McpTool>(given);
    if (!tool) {
      const auto& name = given.is_array() ? given.at(0) : given["name"];
      return fail(refuse(tool_fault(index + 1, shown_name(name, secrets_), tool.error().message())));
    }
    tools.push_back(std::move(*tool));
  }
  return tools;
}

McpResult<json::Value> McpClient::call_tool(std::string_view name, json::Value arguments,
                                            const std::stop_token& stop) {
  return request("tools/call", json::Object{{"name", name}, {"arguments", std::move(arguments)}}, stop);
}

McpResult<json::Value> McpClient::request(std::string_view method, json::Value params,
                                          const std::stop_token& stop, Explanation explain) {
  const auto id = next_id_++;
  auto request = message(method, std::move(params));
  request.set("id", id);
  auto reply = transport_->exchange(id, request.dump(), stop);
  if (!reply) return fail(concealed(reply.error()));
  if (const auto* const refused = std::get_if<UnreadableReply>(&*reply); refused && explain)
    return fail(concealed(explain(*refused, secrets_)));
  return result_of(std::move(*reply)).map_error([&](const McpError& error) { return concealed(error); });
}

McpError McpClient::concealed(const McpError& error) const {
  return {error.kind(), secrets_.conceal(error.detail())};
}

}  // namespace tavix::mcp
