// The wire protocols of the E2B cloud sandbox service: its control API, and the agent inside each sandbox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/core/detailed_error.h>
#include <tavix/json/value.h>
#include <tavix/net/http.h>

namespace tavix::e2b {

struct E2bConfig {
  std::string api_key;
  std::string api_url;
  // For a sandbox whose reply names no domain.
  std::string default_domain;
  std::string template_id = "desktop";
  std::string user = "user";
  // In place of each sandbox's own address.
  std::optional<std::string> envd_url;
  // The service ends a sandbox this long after it was last asked to keep it.
  std::uint64_t timeout_secs = 300;
};

struct E2bSandbox {
  std::string sandbox_id;
  std::string domain;
  std::optional<std::string> envd_access_token;
};

enum class E2bErrorKind { Request, Api, Protocol };

class E2bError : public core::DetailedError<E2bErrorKind> {
 public:
  static E2bError request(std::string detail);
  // Its detail is the body.
  static E2bError api(int status, std::string body);
  static E2bError protocol(std::string detail);

  using DetailedError::DetailedError;

  // Zero unless the kind is Api.
  int status() const { return status_; }

 private:
  int status_ = 0;
};

struct ProcessOutput {
  std::optional<std::int64_t> exit_code;
  std::string standard_output;
  std::string standard_error;
  // A stream went beyond what is kept of it.
  bool truncated = false;
};

// Keeps nothing between calls and retries nothing. Every call blocks; any thread may make one.
// `http` must outlive the client and its copies.
class E2bClient {
 public:
  E2bClient(const net::HttpClient& http, E2bConfig config);

  const E2bConfig& config() const { return config_; }

  Result<E2bSandbox, E2bError> create_sandbox() const;
  // Resumes a paused sandbox, and takes over a new access token if the reply has one.
  Result<void, E2bError> connect_sandbox(E2bSandbox& sandbox) const;
  Result<void, E2bError> set_timeout(std::string_view sandbox_id, std::uint64_t seconds) const;
  Result<void, E2bError> pause_sandbox(std::string_view sandbox_id) const;
  Result<void, E2bError> kill_sandbox(std::string_view sandbox_id) const;

  Result<std::string, E2bError> read_file(const E2bSandbox& sandbox, std::string_view path) const;
  Result<void, E2bError> write_file(const E2bSandbox& sandbox, std::string_view path,
                                    std::string_view bytes) const;
  // Runs a command line in a login shell. The time-out ends the wait, not the process.
  Result<ProcessOutput, E2bError> start_process(const E2bSandbox& sandbox, std::string_view command,
                                                Duration timeout) const;

 private:
  // Null for a successful reply that is not JSON.
  Result<json::Value, E2bError> api_request(std::string method, std::string_view path,
                                            const std::optional<json::Value>& body) const;
  net::HttpRequest agent_request(const E2bSandbox& sandbox, std::string method,
                                 std::string_view target) const;
  std::string files_target(std::string_view path) const;
  Result<std::string, E2bError> fetch_bytes(net::HttpRequest request) const;

  const net::HttpClient& http_;
  E2bConfig config_;
};

}  // namespace tavix::e2b
