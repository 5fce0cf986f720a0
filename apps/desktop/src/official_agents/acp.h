#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "official_agents/protocol.h"

namespace tavix::official_agents {

// The Agent Client Protocol, which Antigravity speaks: JSON-RPC, with one request of ours open at a time.
// After `initialize` it either signs in, or opens a session in `cwd`.
class AcpClient final : public AgentProtocol {
 public:
  AcpClient(WriteMessage writer, std::string cwd, Purpose purpose)
      : writer_(std::move(writer)), cwd_(std::move(cwd)), purpose_(purpose) {}

  Result<> initialize() override;
  Result<> prompt(std::string_view text) override;
  Result<> cancel() override;
  Result<> answer_permission(const std::string& id, std::string_view option) override;
  Result<Events> handle_message(const json::Value& message) override;

 private:
  enum class RequestKind { Initialize, Authenticate, NewSession, Prompt };

  struct PendingPermission {
    json::Value rpc_id;
    std::vector<std::string> option_ids;
  };

  Result<Events> handle_reply(const json::Value& message);
  Result<Events> handle_error(RequestKind kind, const json::Value& error);
  Result<> continue_after_initialize(const json::Value& result);
  Result<Events> handle_permission_request(const json::Value& id, const json::Value& params);
  bool belongs_to_prompt(const json::Value& params) const;

  Result<> cancel_permissions();
  Result<> send_request(RequestKind kind, std::string_view method, json::Object params);
  Result<> send_outcome(const json::Value& id, json::Object outcome);
  Result<Events> refuse(const json::Value& id, int code, std::string_view reason);
  Result<> write_message(json::Object message);

  WriteMessage writer_;
  const std::string cwd_;
  const Purpose purpose_;
  std::optional<std::string> session_id_;
  std::uint64_t last_request_id_ = 0;
  // The kind of the last request, while it lacks its reply.
  std::optional<RequestKind> pending_request_;
  // By the JSON text of the request's id, which is how the page knows it.
  std::map<std::string, PendingPermission> pending_permissions_;
};

}  // namespace tavix::official_agents
