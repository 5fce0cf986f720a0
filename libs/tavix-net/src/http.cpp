/*
 * Checks a request, sends it and follows redirects where the caller allows it, then hands out a
 * response whose body is still to be pulled. Each hop gets its own transfer, while the connection
 * pool, the time limit and the stop tokens are common to all hops.
 */
#include <algorithm>
#include <functional>

#include <tavix/base/text.h>
#include <tavix/net/http.h>

#include "transfer.h"

namespace tavix::net {
namespace {

constexpr int max_redirects = 10;

bool is_token(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char byte) {
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative or too
    // large.
    return byte > ' ' && byte < '\x7F' && !std::string_view(R"x("(),/:;<=>?@[\]{})x").contains(byte);
  });
}

bool is_header_value(std::string_view text) {
  // Refusing CR and LF keeps a value from starting a header line of its own. Tabs and bytes from
  // 0x80 up pass.
  return std::ranges::none_of(
      text, [](unsigned char byte) { return (byte < ' ' && byte != '\t') || byte == 0x7F; });
}

HttpResult<> check_message(const HttpRequest& request) {
  if (!is_token(request.method)) return fail(HttpFailure::InvalidRequest, "invalid HTTP method");
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return fail(HttpFailure::InvalidRequest, "invalid HTTP header name");
    if (!is_header_value(value))
      return fail(HttpFailure::InvalidRequest, "invalid value of the HTTP header " + name);
  }
  return {};
}

// Applied to the first address and to each redirect target, so a redirect cannot lead to another
// scheme either.
HttpResult<Url> web_address(Result<Url> url) {
  if (!url) return fail(HttpFailure::InvalidRequest, "invalid URL: " + url.error().message());
  if (!url->is_web()) return fail(HttpFailure::InvalidRequest, "URL scheme is not allowed");
  return std::move(*url);
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Providers put keys in headers of their own choosing, so only what is known to be harmless travels on.
bool may_leave_origin(const Header& header) {
  const auto name = text::to_ascii_lower(header.name);
  return name == "accept" || name == "user-agent" || name == "content-type" || name == "range";
}

void redirect(HttpRequest& request, int status, const Url& from, const Url& to) {
  // From https to http on the same host is also a change of origin, and drops Authorization.
  if (to.origin() != from.origin()) std::erase_if(request.headers, std::not_fn(may_leave_origin));
  // 307 and 308 repeat the request with its method and body; a HEAD stays a HEAD. Otherwise a POST
  // answered with 303, say, goes on as a GET without a body.
  if (status == 307 || status == 308 || request.method == "HEAD") return;
  request.method = "GET";
  request.body.clear();
}

std::unexpected<HttpError> fail_too_large(std::size_t max_size) {
  return fail(HttpFailure::TooLarge, fmt::format("the response is larger than {} bytes", max_size));
}

}  // namespace

Header bearer(std::string_view token) {
  return {"Authorization", fmt::format("Bearer {}", token)};
}

std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (text::equals_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

HttpResponse::HttpResponse(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const {
  return transfer_->status();
}

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  return find_header(transfer_->headers(), name);
}

std::optional<std::uint64_t> HttpResponse::content_length() const {
  return text::parse_integer<std::uint64_t>(header("content-length").value_or(""));
}

HttpResult<std::string> HttpResponse::read_some() {
  return transfer_->read_some();
}

HttpResult<std::string> HttpResponse::read_all(std::size_t max_size) {
  std::string body;
  while (true) {
    const auto piece = TRY(read_some());
    if (piece.empty()) return body;
    // The body never exceeds max_size, so the subtraction cannot wrap, as adding the sizes might.
    // With a limit of 10 and 8 bytes read, a piece of 2 fits and one of 3 fails.
    if (piece.size() > max_size - body.size()) return fail_too_large(max_size);
    body += piece;
  }
}

HttpClient::HttpClient(NetworkOptions options, std::stop_token stop)
    : options_(std::move(options)), stop_(std::move(stop)), pool_(std::make_shared<ConnectionPool>()) {}

HttpResult<HttpResponse> HttpClient::send(HttpRequest request) const {
  TRY(check_message(request));
  auto url = TRY(web_address(Url::parse(request.url)));
  // Made once before the loop, so that redirects do not each start the limit afresh.
  const auto limit = request.timeout ? Wait::at_most(*request.timeout) : Wait();

  // Allows the first request and ten redirects, eleven requests in all; if the eleventh is
  // redirected too, the call fails.
  for (int redirects = 0; redirects <= max_redirects; ++redirects) {
    auto transfer = std::make_unique<Transfer>(pool_, stop_, request.stop);
    TRY(transfer->start(request, url, limit, options_));
    HttpResponse response(std::move(transfer));
    const auto location = response.header("location");
    // A redirect that is not to be followed, or that names no location, goes to the caller as an
    // ordinary response.
    if (!request.follow_redirects || !is_redirect(response.status()) || !location) return response;

    // The location is a view into this response's headers, so it is resolved while the response
    // lives. Going round the loop then drops the response with its body unread.
    auto next = TRY(web_address(url.resolve(*location)));
    redirect(request, response.status(), url, next);
    // Replaced only after redirect() has compared the origins; the next relative location is
    // resolved against this address.
    url = std::move(next);
  }
  return fail(HttpFailure::Transfer, "too many redirects");
}

}  // namespace tavix::net
