#pragma once

#include <optional>
#include <string>

#include "chat_store/bots.h"

namespace tavix::chat {

class ModelConnector;

// Has a new bot's model (blank for the default one) write the bot's profile, within 15 seconds. Any
// failure gives nothing: the bot then gets a profile that is made without a model.
std::optional<ProfessionalProfile> resolve_bot_model(ChatStore& store, const ModelConnector& models,
                                                     std::string model, const BotSetup& setup);

}  // namespace tavix::chat
