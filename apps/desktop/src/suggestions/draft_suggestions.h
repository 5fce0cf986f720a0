// Alternatives for a text that the person is writing, from one model call. Nothing is stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/command_table.h"

namespace tavix {
class ChatStore;
}
namespace tavix::chat {
class ModelConnector;
}

namespace tavix::suggestions {

// Each has its instruction in prompts/, under its name.
enum class SuggestionField { Name, Role, Duties, Boundaries, Message, Brief, Team };
constexpr auto enum_names(SuggestionField) {
  using enum SuggestionField;
  return names<SuggestionField>({{Name, "name"},
                                 {Role, "role"},
                                 {Duties, "duties"},
                                 {Boundaries, "boundaries"},
                                 {Message, "message"},
                                 {Brief, "brief"},
                                 {Team, "team"}});
}

struct SuggestionRequest {
  SuggestionField field = SuggestionField::Name;
  std::string draft;
  json::Value context;
  // These two count only for the next message of a conversation.
  std::optional<std::string> bot_id;
  std::optional<std::string> thread_id;
  std::optional<std::string> model;

  static constexpr auto fields = json::fields("field", &SuggestionRequest::field,         //
                                              "draft", &SuggestionRequest::draft,         //
                                              "context", &SuggestionRequest::context,     //
                                              "botId", &SuggestionRequest::bot_id,        //
                                              "threadId", &SuggestionRequest::thread_id,  //
                                              "model", &SuggestionRequest::model);
};

// At most three, all different. Blocks for up to 20 seconds.
Result<std::vector<std::string>> run_draft_suggestions(ChatStore& store, const chat::ModelConnector& models,
                                                       const SuggestionRequest& request);

// Reads a model's reply: a JSON array of texts, bare or in a code fence.
Result<std::vector<std::string>> parse_suggestions(std::string_view reply);

// draft_suggestions
void add_suggestion_commands(ipc::CommandTable& table, ChatStore& store, const chat::ModelConnector& models);

}  // namespace tavix::suggestions
