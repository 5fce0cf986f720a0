/*
 * Picks the bot's model, shows it a locally generated example profile along with the role and
 * duties, and accepts the answer only if the profile check does. Each step that fails ends in
 * nothing.
 */
#include "chat/profile_drafting.h"

#include <tavix/base/text.h>

#include "chat/instructions.h"
#include "chat/model_connector.h"
#include "chat_store/providers.h"
#include "chat_store/settings.h"

namespace tavix::chat {
namespace {

constexpr Duration time_limit = 15s;
constexpr std::uint32_t max_profile_tokens = 1200;

}  // namespace

std::optional<ProfessionalProfile> resolve_bot_model(ChatStore& store, const ModelConnector& models,
                                                     std::string model, const BotSetup& setup) {
  if (text::is_blank(model)) {
    // A settings read that fails is treated like a default that was never set; both leave no model
    // to ask.
    const auto fallback = store.settings().get_setting(setting::model_default).value_or(std::nullopt);
    if (!fallback) return std::nullopt;
    model = *fallback;
  }
  const auto connection = store.providers().resolve_model_connection(model, /*scheduled=*/false);
  if (!connection) return std::nullopt;

  // The example and the check of the reply share this one time, however long the model takes to
  // answer.
  const auto now = store.clock().now();
  const auto example = generate_professional_profile(setup.role, setup.duties, now);
  // The person's words travel as JSON in the user message, apart from the system message with the
  // drafting instructions.
  const json::Value subject = json::Object{{"role", setup.role}, {"duties", setup.duties}};
  const core::ModelRequest request{
      .model = requested_model(*connection, model),
      .messages = {core::ModelMessage::system(profile_drafting_instructions(example)),
                   core::ModelMessage::user(subject.dump())},
      .max_tokens = max_profile_tokens};
  const auto reply = models.ask_once(*connection, request, time_limit);
  return reply ? check_generated_profile(reply->content, now) : std::nullopt;
}

}  // namespace tavix::chat
