#include "transfer.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::net {
namespace {

constexpr std::size_t max_idle_handles = 8;
constexpr std::size_t max_response_headers = 1000;
constexpr long receive_buffer_size = 64 * 1024;
// libcurl reads on while the socket holds more. A body that has all arrived would otherwise come over whole,
// and its reader could begin on it only after its last byte, in buffers as large as it is.
constexpr std::size_t max_piece_size = receive_buffer_size;
constexpr int poll_milliseconds = 60'000;  // libcurl shortens it to its own next timer

// Zero would mean "no limit" to libcurl.
template <typename Unit>
long at_least_one(Duration duration) {
  return std::max<long>(1, std::chrono::ceil<Unit>(duration).count());
}

HttpFailure classify(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION: return HttpFailure::Connect;
    default: return HttpFailure::Transfer;
  }
}

}  // namespace

ConnectionPool::ConnectionPool() {
  // Each transfer asks again before it starts, and fails with the reason.
  initialise_curl().ignore();
}

ConnectionPool::Multi ConnectionPool::borrow() {
  const MutexLock lock(mutex_);
  if (idle_.empty()) return Multi(curl_multi_init());
  auto multi = std::move(idle_.back());
  idle_.pop_back();
  return multi;
}

void ConnectionPool::give_back(Multi multi) {
  const MutexLock lock(mutex_);
  if (idle_.size() < max_idle_handles) idle_.push_back(std::move(multi));
}

Transfer::Transfer(std::shared_ptr<ConnectionPool> pool, std::stop_token client_stop,
                   std::stop_token request_stop)
    : pool_(std::move(pool)),
      stop_(std::move(client_stop), std::move(request_stop)),
      multi_(pool_->borrow()),
      easy_(curl_easy_init()) {}

Transfer::~Transfer() {
  // A reader often stops just short of the end. If the rest is already here, the connection can be kept.
  if (has_headers_ && !result_) {
    whole_ = true;
    resume();
    step();
  }
  curl_multi_remove_handle(multi_.get(), easy_.get());
  pool_->give_back(std::move(multi_));
}

HttpResult<> Transfer::start(const HttpRequest& request, const Url& url, const Wait& limit,
                             const NetworkOptions& options) {
  if (auto ready = initialise_curl(); !ready) return fail(HttpFailure::Transfer, ready.error().message());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_QUICK_EXIT, 1L);  // A stop does not wait for a name lookup.
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_BUFFERSIZE, receive_buffer_size);
  set(CURLOPT_ERRORBUFFER, error_text_);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, on_body);
  set(CURLOPT_WRITEDATA, this);
  set_route(url, options);
  set_message(request);
  set_time_limits(request, limit);
  if (auto accepted = options_.check(); !accepted)
    return fail(HttpFailure::InvalidRequest, accepted.error().message());
  if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK)
    return fail(HttpFailure::Transfer, "could not start the request");
  return advance_until([&] { return has_headers_; });
}

void Transfer::set_route(const Url& url, const NetworkOptions& options) {
  set(CURLOPT_URL, url.to_string().c_str());
  route_ = apply_network_options(options_, {url.host, url.effective_port()}, options);
  // A proxy's loopback is not ours.
  if (route_ || url.is_loopback()) set(CURLOPT_PROXY, "");
}

void Transfer::set_message(const HttpRequest& request) {
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT" ||
      request.method == "PATCH") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_COPYPOSTFIELDS, request.body.data());
  }
  set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") set(CURLOPT_NOBODY, 1L);

  // To libcurl, "Name:" removes a header that it would add by itself and "Name;" sends an empty one.
  append(request_headers_, "Expect:");
  if (!find_header(request.headers, "content-type")) append(request_headers_, "Content-Type:");
  for (const auto& [name, value] : request.headers)
    append(request_headers_, value.empty() ? name + ';' : name + ": " + value);
  set(CURLOPT_HTTPHEADER, request_headers_.get());
}

void Transfer::set_time_limits(const HttpRequest& request, const Wait& limit) {
  set(CURLOPT_CONNECTTIMEOUT_MS, at_least_one<std::chrono::milliseconds>(request.connect_timeout));
  connect_limit_is_nearer_ = request.connect_timeout < limit.remaining().value_or(Duration::max());
  if (const auto remaining = limit.remaining())
    set(CURLOPT_TIMEOUT_MS, at_least_one<std::chrono::milliseconds>(*remaining));
  if (request.stall_timeout) {
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, at_least_one<std::chrono::seconds>(*request.stall_timeout));
  }
}

HttpResult<std::string> Transfer::read_some() {
  resume();
  TRY(advance_until([&] { return !received_.empty(); }));
  return std::exchange(received_, {});
}

// What libcurl held back comes over at once, as far as the next piece allows.
void Transfer::resume() {
  if (!paused_) return;
  paused_ = false;
  if (const auto code = curl_easy_pause(easy_.get(), CURLPAUSE_CONT); code != CURLE_OK) result_ = code;
}

template <typename Condition>
HttpResult<> Transfer::advance_until(Condition ready) {
  const std::stop_callback wake(stop_.token(), [&] { curl_multi_wakeup(multi_.get()); });
  while (!stop_.token().stop_requested()) {
    if (!ready() && !result_) step();
    if (ready()) return {};
    if (result_) return outcome();
    curl_multi_poll(multi_.get(), nullptr, 0, poll_milliseconds, nullptr);
  }
  return fail(HttpFailure::Stopped, "the request was stopped");
}

void Transfer::step() {
  int count = 0;
  if (curl_multi_perform(multi_.get(), &count) != CURLM_OK) result_ = CURLE_FAILED_INIT;
  while (const CURLMsg* message = curl_multi_info_read(multi_.get(), &count)) result_ = message->data.result;
}

// libcurl has one code for both limits, but a host that never answers is unreachable rather than slow.
bool Transfer::ran_out_of_time_to_connect() const {
  long request_size = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_REQUEST_SIZE, &request_size);
  return result_ == CURLE_OPERATION_TIMEDOUT && connect_limit_is_nearer_ && request_size == 0;
}

HttpResult<> Transfer::outcome() const {
  if (result_ == CURLE_OK) return {};
  return fail(ran_out_of_time_to_connect() ? HttpFailure::Connect : classify(*result_),
              text::decode_lossy(error_text_[0] != '\0' ? error_text_ : curl_easy_strerror(*result_)));
}

std::size_t Transfer::on_header(char* data, std::size_t, std::size_t size, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  if (transfer.has_headers_) return size;  // a trailer
  const auto line = text::trim_end({data, size}, "\r\n");
  if (line.starts_with("HTTP/")) {
    transfer.headers_.clear();
  } else if (const auto halves = text::split_once(line, ":")) {
    transfer.headers_.push_back({std::string(halves->before), text::decode_lossy(text::trim(halves->after))});
  } else if (line.empty()) {
    long status = 0;
    curl_easy_getinfo(transfer.easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    transfer.status_ = static_cast<int>(status);
    transfer.has_headers_ = status >= 200;
    // An HTTP/2 stream is paused through its flow control, which no peer here can show to work: such a body
    // comes over as libcurl reads it.
    long version = 0;
    curl_easy_getinfo(transfer.easy_.get(), CURLINFO_HTTP_VERSION, &version);
    transfer.whole_ = version >= CURL_HTTP_VERSION_2_0;
  }
  return transfer.headers_.size() <= max_response_headers ? size : 0;
}

std::size_t Transfer::on_body(char* data, std::size_t, std::size_t size, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  auto& received = transfer.received_;
  if (!transfer.whole_ && !received.empty() && received.size() + size > max_piece_size) {
    // libcurl keeps it, and hands it over again when the transfer resumes.
    transfer.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  received.append(data, size);
  return size;
}

}  // namespace tavix::net
