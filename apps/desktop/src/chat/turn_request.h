// What the starter of a turn says, and what it gets back.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chat/turn_plugs.h"
#include "chat_attachments/attachments.h"

namespace tavix::chat {

// A message from the window, a routine or the phone.
struct ChatTurn {};
// A task of an approved plan. The content is the task's brief, in JSON.
struct PlanMission {};
struct EmailMission {
  TriggeringMail mail;
};

// A mission in a thread that already holds its message resumes from that one and stores no other.
using TurnKind = std::variant<ChatTurn, PlanMission, EmailMission>;

struct TurnRequest {
  std::string thread_id;
  std::string content;
  TurnKind kind = ChatTurn();
  // No person started it directly.
  bool scheduled = false;
  // Blank for the bot's own.
  std::string model = {};
  std::vector<chat_attachments::MissionAttachment> attachments = {};
  // Only when the paired phone started it.
  std::optional<std::string> mobile_command_id = {};
};

enum class TurnFailure {
  Failed,
  Cancelled,
  NotSaved,
  Interrupted,  // by quitting: nothing was stored or announced, as after a crash
};

// The reply's text.
using TurnEnd = Result<std::string, ErrorOf<TurnFailure>>;

struct StartedTurn {
  // Of the stored user message.
  std::string message_id;
  // Ready after the turn's final event, and promptly when the program quits. May be dropped.
  std::future<TurnEnd> end;
};

}  // namespace tavix::chat
