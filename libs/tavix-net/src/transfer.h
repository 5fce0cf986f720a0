#pragma once

#include <curl/curl.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/mutex.h>
#include <tavix/base/wait.h>
#include <tavix/net/http.h>
#include <tavix/net/url.h>

#include "curl_setup.h"

namespace tavix::net {

// libcurl keeps open connections in a multi handle, which only one thread may use at a time.
// So each transfer borrows a whole handle, most recently used first.
class ConnectionPool {
 public:
  using Multi = CHandle<CURLM, curl_multi_cleanup>;

  ConnectionPool();

  Multi borrow();
  void give_back(Multi multi);

 private:
  Mutex mutex_;
  std::vector<Multi> idle_ GUARDED_BY(mutex_);
};

// One request and its response, moved along by the thread that reads it.
class Transfer {
 public:
  Transfer(std::shared_ptr<ConnectionPool> pool, std::stop_token client_stop, std::stop_token request_stop);
  ~Transfer();

  // Sends the request and waits for the status and the headers.
  HttpResult<> start(const HttpRequest& request, const Url& url, const Wait& limit,
                     const NetworkOptions& options);
  HttpResult<std::string> read_some();

  int status() const { return status_; }
  const std::vector<Header>& headers() const { return headers_; }

 private:
  static std::size_t on_header(char* data, std::size_t, std::size_t size, void* self);
  static std::size_t on_body(char* data, std::size_t, std::size_t size, void* self);

  template <typename Value>
  void set(CURLoption option, Value value) {
    options_.set(option, value);
  }
  void set_message(const HttpRequest& request);
  void set_route(const Url& url, const NetworkOptions& options);
  void set_time_limits(const HttpRequest& request, const Wait& limit);

  // Returns once `ready` holds or the transfer has ended well.
  template <typename Condition>
  HttpResult<> advance_until(Condition ready);
  void step();
  void resume();
  bool ran_out_of_time_to_connect() const;
  HttpResult<> outcome() const;

  std::shared_ptr<ConnectionPool> pool_;
  LinkedStop stop_;
  TextList request_headers_;
  TextList route_;
  char error_text_[CURL_ERROR_SIZE] = {};
  ConnectionPool::Multi multi_;
  CHandle<CURL, curl_easy_cleanup> easy_;
  CurlOptions options_{easy_.get()};

  bool connect_limit_is_nearer_ = false;
  int status_ = 0;
  std::vector<Header> headers_;
  bool has_headers_ = false;
  std::string received_;  // at most one piece of the body, unless whole_
  bool paused_ = false;   // libcurl holds the body's next piece
  bool whole_ = false;    // takes the body as libcurl reads it
  std::optional<CURLcode> result_;
};

}  // namespace tavix::net
