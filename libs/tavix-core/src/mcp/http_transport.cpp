#include <algorithm>

#include <tavix/base/charset.h>
#include <tavix/base/text.h>
#include <tavix/net/http.h>
#include <tavix/net/status.h>

#include "messages.h"
#include "transport.h"

namespace tavix::mcp {
namespace {

constexpr auto connect_limit = 5s;
constexpr auto answer_limit = 30s;
constexpr const char* session_header = "mcp-session-id";

bool is_session_id(std::string_view value) {
  return std::ranges::all_of(value, [](char byte) { return (byte >= ' ' && byte <= '~') || byte == '\t'; });
}

std::string charset_of(std::string_view content_type) {
  const auto lower = text::to_ascii_lower(content_type);
  for (const auto parameter : text::split(lower, ";")) {
    if (const auto name = text::strip_prefix(text::trim(parameter), "charset="))
      return text::replace_all(*name, "\"", "");
  }
  return {};
}

// One POST a message. The address may hold a key, so no failure repeats it.
class HttpTransport final : public Transport {
 public:
  HttpTransport(const McpServerSpec& spec, const net::HttpClient& http)
      : http_(http), url_(spec.url), headers_(spec.headers) {}

  McpResult<Reply> exchange(std::uint64_t id, std::string request, const std::stop_token& stop) override {
    auto response = TRY(post(std::move(request), stop));
    if (const auto session = response.header(session_header); session && is_session_id(*session))
      session_id_ = *session;

    const std::string content_type(response.header("content-type").value_or(""));
    const auto bytes = TRY(response.read_all(max_message_size).map_error(transport_error));
    const auto body = text::decode_charset(bytes, charset_of(content_type));
    return content_type.contains("text/event-stream") ? reply_in_events(id, body) : reply_in_json(body);
  }

  McpResult<> notify(std::string notification, const std::stop_token& stop) override {
    TRY(post(std::move(notification), stop));
    return {};
  }

 private:
  McpResult<net::HttpResponse> post(std::string message, const std::stop_token& stop) const {
    net::HttpRequest request{
        .method = "POST",
        .url = url_,
        .headers = {{"content-type", "application/json"}, {"accept", "application/json, text/event-stream"}},
        .body = std::move(message),
        .connect_timeout = connect_limit,
        .timeout = answer_limit,
        .follow_redirects = true,
        .stop = stop};
    for (const auto& [name, value] : headers_) request.headers.push_back({name, value});
    if (session_id_) request.headers.push_back({session_header, *session_id_});

    auto response = TRY(http_.send(std::move(request)).map_error(transport_error));
    if (!response.is_success())
      return fail_mcp(McpFailure::Transport, "HTTP " + net::describe_failed_status(response.status()));
    return response;
  }

  const net::HttpClient& http_;
  std::string url_;
  TextMap headers_;
  std::optional<std::string> session_id_;
};

}  // namespace

std::unique_ptr<Transport> open_http_transport(const McpServerSpec& spec, const net::HttpClient& http) {
  return std::make_unique<HttpTransport>(spec, http);
}

}  // namespace tavix::mcp
