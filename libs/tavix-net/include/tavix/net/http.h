// Blocking HTTP. send() returns with the status and headers; the caller then pulls the body:
//
//   auto response = TRY(http.send({.method = "POST", .url = url, .headers = {bearer(key)}, .body = body}));
//   if (!response.is_success()) return fail("status {}", response.status());
//   while (const auto piece = TRY(response.read_some()); !piece.empty()) { … }
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/time.h>
#include <tavix/net/network.h>

namespace tavix::net {

enum class HttpFailure { InvalidRequest, Connect, Timeout, Stopped, Transfer, TooLarge };

// Its text may name the host, never the rest of the address or a header's value.
using HttpError = ErrorOf<HttpFailure>;

template <typename T = void>
using HttpResult = Result<T, HttpError>;

struct Header {
  std::string name;
  std::string value;
};

Header bearer(std::string_view token);
// The first header of that name, in any case.
std::optional<std::string_view> find_header(const std::vector<Header>& headers, std::string_view name);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;
  Duration connect_timeout = 30s;
  // For the whole exchange, up to the end of the body.
  std::optional<Duration> timeout;
  // For a transfer in which nothing moves.
  std::optional<Duration> stall_timeout;
  // Another origin gets none of the headers that could be credentials.
  bool follow_redirects = false;
  std::stop_token stop;
};

class Transfer;
class ConnectionPool;

// Used by one thread at a time. Dropping it before the end of the body ends the transfer, which is no error.
class HttpResponse {
 public:
  static constexpr std::size_t default_limit = 64 * 1024 * 1024;

  explicit HttpResponse(std::unique_ptr<Transfer> transfer);
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  bool is_success() const { return status() >= 200 && status() < 300; }
  std::optional<std::string_view> header(std::string_view name) const;
  std::optional<std::uint64_t> content_length() const;

  // These give bytes, and fail when the transfer broke off, after what did arrive has been given out.
  // The next piece; empty at the end.
  HttpResult<std::string> read_some();
  HttpResult<std::string> read_all(std::size_t max_size = default_limit);

 private:
  std::unique_ptr<Transfer> transfer_;
};

// Speaks http and https only, verifies certificates, and keeps connections for reuse. The program has
// one, which is safe on any thread; `stop` ends all its transfers.
class HttpClient {
 public:
  explicit HttpClient(NetworkOptions options = {}, std::stop_token stop = {});

  HttpResult<HttpResponse> send(HttpRequest request) const;

  const NetworkOptions& options() const { return options_; }

 private:
  NetworkOptions options_;
  std::stop_token stop_;
  std::shared_ptr<ConnectionPool> pool_;
};

}  // namespace tavix::net
