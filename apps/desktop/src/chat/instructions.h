// The texts that a turn puts in front of the model. The fixed ones are the files of prompts/.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/core/conversation.h>

#include "chat_store/bots.h"

namespace tavix::chat {

// Who the bot is; nothing for a bot that has no role, prompt or profile.
std::optional<std::string> agent_profile_text(const Bot& bot);

// The system instructions of each kind of turn.
std::optional<std::string> acting_policy_block(const Bot& bot, bool from_phone);
std::string plan_mission_instructions(const Bot& bot);
std::string email_mission_instructions(const Bot& bot);
std::string with_team_lead_block(const std::optional<std::string>& instructions);

// The team's shared notes, as the first message of a conversation.
core::ModelMessage crew_note(std::string_view notes);

// What the model is given in place of a plan task's brief, when the task is to be answered in text only.
std::optional<std::string> text_only_assignment(std::string_view brief);

// The system message that asks for a profile shaped like `example`.
std::string profile_drafting_instructions(const ProfessionalProfile& example);

}  // namespace tavix::chat
