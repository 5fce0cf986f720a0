/*
 * Puts one announcement to one agent's model and sorts what comes back into an outcome.
 * request_contribution wraps ask with stop checks; ask resolves the connection, opens a client for
 * this single request and passes a successful response to judge. Failures before the request goes
 * out are NotSent, a failed request is Unconfirmed, and only a response that arrived can be
 * Rejected or Contributed.
 */
#include "announcements/agents/model_contributors.h"

#include <tavix/base/text.h>

#include "chat_store/providers.h"

namespace tavix::announcements {
namespace {

using enum ContributionOutcome::Kind;

constexpr std::size_t max_contribution_bytes = 65536;

// A tool request is refused even when text comes with it. The size limit applies to the trimmed
// text and is inclusive, so 65536 bytes pass and 65537 do not.
ContributionOutcome judge(const core::ModelResponse& response) {
  if (!response.tool_calls.empty()) return {Rejected, "The model returned a tool request."};
  const auto answer = text::trim(response.content);
  if (answer.empty()) return {Rejected, "The model returned no contribution."};
  if (answer.size() > max_contribution_bytes) return {Rejected, "The model contribution was too long."};
  return {Contributed, std::string(answer)};
}

}  // namespace

std::optional<ContributionOutcome> ModelContributors::request_contribution(const Participant& agent,
                                                                           const ContributionRequest& request,
                                                                           std::stop_token stop) {
  if (stop.stop_requested()) return std::nullopt;
  auto outcome = ask(agent, request, stop);
  // A stop during the request can surface as a failed response. Dropping the outcome here keeps it
  // from being reported as Unconfirmed.
  if (stop.stop_requested()) return std::nullopt;
  return outcome;
}

ContributionOutcome ModelContributors::ask(const Participant& agent, const ContributionRequest& request,
                                           std::stop_token stop) {
  if (!agent.model) return {NotSent, "No model configured. Check Settings."};

  const auto connection = chat_.providers().resolve_model_connection(*agent.model, request.scheduled);
  if (!connection) {
    return {NotSent, request.scheduled ? "Scheduled connection unavailable."
                                       : "The selected model connection is unavailable. Check Settings."};
  }
  const auto client = models_.open_model_client(*connection, request.scheduled, std::move(stop));
  if (!client) {
    return {NotSent, client.error().kind() == ModelAccess::Failure::Authorization
                         ? "Model connection authorization is unavailable. Check Settings."
                         : "Could not open the model connection. Check Settings."};
  }

  // A ChatGptConnection names its own model; for other connections the agent's configured string
  // is sent as it is.
  const auto* chatgpt = std::get_if<ChatGptConnection>(&*connection);
  const auto response = (*client)->complete_detached(
      {.model = chatgpt ? chatgpt->model : *agent.model,
       .messages = {
           core::ModelMessage::system(fmt::format("{}\n\nAgent role:\n{}", request.instructions, agent.role)),
           core::ModelMessage::user(std::string(request.message))}});
  if (!response) return {Unconfirmed, "The model request failed. Delivery could not be confirmed."};
  return judge(*response);
}

}  // namespace tavix::announcements
