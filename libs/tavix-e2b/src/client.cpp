#include <tavix/base/text.h>
#include <tavix/e2b/client.h>
#include <tavix/net/url.h>

#include "process_stream.h"

namespace tavix::e2b {
namespace {

constexpr int envd_port = 49983;
constexpr Duration connect_timeout = 10s;
constexpr Duration request_timeout = 30s;
constexpr Duration process_grace = 15s;
constexpr std::size_t quoted_body_characters = 300;

net::HttpRequest make_request(std::string method, std::string url) {
  return {.method = std::move(method),
          .url = std::move(url),
          .headers = {{"connect-protocol-version", "1"}},
          .connect_timeout = connect_timeout,
          .timeout = request_timeout};
}

std::string sandbox_path(std::string_view sandbox_id) {
  return "/sandboxes/" + net::percent_encode(sandbox_id);
}

std::optional<std::string> access_token_of(const json::Value& reply) {
  return std::optional<std::string>(reply["envdAccessToken"].as_string());
}

}  // namespace

E2bError E2bError::request(std::string detail) {
  return {E2bErrorKind::Request, "e2b request failed: {}", std::move(detail)};
}

E2bError E2bError::api(int status, std::string body) {
  E2bError error(E2bErrorKind::Api, fmt::format("e2b api error {}: {{}}", status), std::move(body));
  error.status_ = status;
  return error;
}

E2bError E2bError::protocol(std::string detail) {
  return {E2bErrorKind::Protocol, "e2b protocol error: {}", std::move(detail)};
}

E2bClient::E2bClient(const net::HttpClient& http, E2bConfig config)
    : http_(http), config_(std::move(config)) {}

Result<E2bSandbox, E2bError> E2bClient::create_sandbox() const {
  const json::Value body =
      json::Object{{"templateID", config_.template_id}, {"timeout", config_.timeout_secs}};
  const auto reply = TRY(api_request("POST", "/v2/sandboxes", body));
  E2bSandbox sandbox{reply["sandboxID"].string_or(), reply["domain"].string_or(), access_token_of(reply)};
  if (sandbox.sandbox_id.empty()) return fail(E2bError::protocol("the reply names no sandbox"));
  if (sandbox.domain.empty()) sandbox.domain = config_.default_domain;
  return sandbox;
}

Result<void, E2bError> E2bClient::connect_sandbox(E2bSandbox& sandbox) const {
  const json::Value body = json::Object{{"timeout", config_.timeout_secs}};
  const auto reply = TRY(api_request("POST", "/v2" + sandbox_path(sandbox.sandbox_id) + "/connect", body));
  if (auto token = access_token_of(reply); token && reply["sandboxID"].is_string()) {
    sandbox.envd_access_token = std::move(token);
  }
  return {};
}

Result<void, E2bError> E2bClient::set_timeout(std::string_view sandbox_id, std::uint64_t seconds) const {
  const json::Value body = json::Object{{"timeout", seconds}};
  TRY(api_request("POST", sandbox_path(sandbox_id) + "/timeout", body));
  return {};
}

Result<void, E2bError> E2bClient::pause_sandbox(std::string_view sandbox_id) const {
  TRY(api_request("POST", sandbox_path(sandbox_id) + "/pause", json::Value()));
  return {};
}

Result<void, E2bError> E2bClient::kill_sandbox(std::string_view sandbox_id) const {
  TRY(api_request("DELETE", sandbox_path(sandbox_id), std::nullopt));
  return {};
}

Result<std::string, E2bError> E2bClient::read_file(const E2bSandbox& sandbox, std::string_view path) const {
  return fetch_bytes(agent_request(sandbox, "GET", files_target(path)));
}

Result<void, E2bError> E2bClient::write_file(const E2bSandbox& sandbox, std::string_view path,
                                             std::string_view bytes) const {
  auto request = agent_request(sandbox, "POST", files_target(path));
  request.headers.push_back({"content-type", "application/octet-stream"});
  request.body = bytes;
  TRY(fetch_bytes(std::move(request)));
  return {};
}

Result<ProcessOutput, E2bError> E2bClient::start_process(const E2bSandbox& sandbox, std::string_view command,
                                                         Duration timeout) const {
  auto request = agent_request(sandbox, "POST", "process.Process/Start");
  request.headers.push_back({"content-type", "application/connect+json"});
  request.headers.push_back({"accept", "application/connect+json"});
  if (config_.envd_url) {
    request.headers.push_back({"e2b-sandbox-id", sandbox.sandbox_id});
    request.headers.push_back({"e2b-sandbox-port", std::to_string(envd_port)});
  }
  const json::Object process{
      {"cmd", "/bin/bash"}, {"args", json::Array{"-lc", command}}, {"envs", json::Object()}};
  request.body = connect_envelope(json::Value(json::Object{{"process", process}, {"stdin", false}}).dump());
  request.timeout = timeout + process_grace;

  auto response = TRY(http_.send(std::move(request)).map_error(from_http));
  if (response.is_success()) return read_process_reply(response);
  const auto body = TRY(response.read_all().map_error(from_http));
  return fail(E2bError::api(response.status(), text::decode_lossy(body)));
}

Result<json::Value, E2bError> E2bClient::api_request(std::string method, std::string_view path,
                                                     const std::optional<json::Value>& body) const {
  if (config_.api_url.empty()) return fail(E2bError::request("this build has no address for the service"));
  auto request =
      make_request(std::move(method), fmt::format("{}{}", text::trim_end(config_.api_url, "/"), path));
  request.headers.push_back({"x-api-key", config_.api_key});
  if (body) {
    request.headers.push_back({"content-type", "application/json"});
    request.body = body->dump();
  }
  const auto reply = TRY(fetch_bytes(std::move(request)));
  return json::parse(reply).value_or(json::Value());
}

net::HttpRequest E2bClient::agent_request(const E2bSandbox& sandbox, std::string method,
                                          std::string_view target) const {
  const auto base = config_.envd_url.value_or(
      fmt::format("https://{}-{}.{}", envd_port, sandbox.sandbox_id, sandbox.domain));
  auto request = make_request(std::move(method), fmt::format("{}/{}", text::trim_end(base, "/"), target));
  if (sandbox.envd_access_token) request.headers.push_back({"x-access-token", *sandbox.envd_access_token});
  return request;
}

std::string E2bClient::files_target(std::string_view path) const {
  return fmt::format("files?path={}&username={}", net::percent_encode(path), config_.user);
}

Result<std::string, E2bError> E2bClient::fetch_bytes(net::HttpRequest request) const {
  auto response = TRY(http_.send(std::move(request)).map_error(from_http));
  auto body = TRY(response.read_all().map_error(from_http));
  if (response.is_success()) return body;
  const auto reply = text::decode_lossy(body);
  return fail(
      E2bError::api(response.status(), std::string(text::first_characters(reply, quoted_body_characters))));
}

}  // namespace tavix::e2b
