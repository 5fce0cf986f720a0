/*
 * Asks a model for a few short texts that could fill a field, and tidies its reply. A request
 * passes a size check, gathers its subject from the store, settles on a model and its connection,
 * and is asked once; parse_suggestions() then makes a list of the reply. A step that fails ends
 * the run with its error, so the model is asked only after the size, the agent and the
 * conversation have been checked.
 */
#include "suggestions/draft_suggestions.h"

#include <algorithm>

#include <tavix/base/text.h>

#include "chat/model_connector.h"
#include "chat_store/messages.h"
#include "chat_store/providers.h"
#include "chat_store/settings.h"
#include "chat_store/threads.h"
#include "embedded/suggestion_prompts.h"

namespace tavix::suggestions {
namespace {

constexpr std::size_t max_draft_bytes = 32'768;
constexpr std::size_t max_context_bytes = 48'000;
constexpr std::size_t max_setup_characters = 1600;
constexpr std::size_t max_suggestion_characters = 500;
constexpr std::size_t max_suggestions = 3;
constexpr std::uint32_t max_reply_tokens = 900;
constexpr Duration time_limit = 20s;

// A new field needs a prompt under its own name. Trimming the end of each prompt lets the two join
// with a single space.
std::string instruction_for(SuggestionField field) {
  const auto prompt = [](std::string_view name) {
    return text::trim_end(suggestion_prompts().at(fmt::format("{}.txt", name)));
  };
  return fmt::format("{} {}", prompt(name_of(field)), prompt("common_rule"));
}

// A long role or list of duties is cut to its first 1600 characters, whereas an overlong draft or
// context is refused.
json::Value describe(const Bot& bot) {
  return json::Object{{"name", bot.name},
                      {"role", text::first_characters(bot.setup.role, max_setup_characters)},
                      {"duties", text::first_characters(bot.setup.duties, max_setup_characters)}};
}

Result<json::Value> recent_history(ChatStore& store, const Bot& bot, const std::string& thread_id) {
  // Checked before any message is read, so that one agent's request cannot carry another's
  // conversation to the model.
  if (TRY(store.threads().get_thread(thread_id)).bot_id != bot.id) {
    return fail("Conversation does not belong to this agent.");
  }
  auto lines = TRY(store.messages().recent_chat_lines(thread_id));
  std::ranges::reverse(lines);
  return json::to_value(lines);
}

// What the model is given to work from.
Result<json::Value> subject_of(ChatStore& store, const SuggestionRequest& request,
                               const std::optional<Bot>& bot) {
  json::Value history = json::Array();
  // Without an agent the thread id is ignored: the history stays an empty list and "agent" is
  // null.
  if (bot && request.thread_id) history = TRY(recent_history(store, *bot, *request.thread_id));
  return json::Object{{"agent", bot ? describe(*bot) : json::Value()},
                      {"context", request.context},
                      {"draft", request.draft},
                      {"history", std::move(history)}};
}

// The request's own model comes first, then the agent's, then the default setting. A blank name in
// the request or the setting counts as none.
Result<std::string> choose_model(ChatStore& store, const SuggestionRequest& request,
                                 const std::optional<Bot>& bot) {
  if (request.model && !text::is_blank(*request.model)) return *request.model;
  if (bot) return store.bots().model_for_bot(*bot);
  auto model = TRY(store.settings().get_setting(setting::model_default)).value_or("");
  if (text::is_blank(model)) return fail("Connect an AI model for suggestions.");
  return model;
}

std::string_view without_fence(std::string_view reply) {
  // The longer opening is tried first, since the bare fence matches it too and would leave "json"
  // in front of the list. A fence that is opened but not closed stays, and the reply then fails to
  // parse.
  auto inside = text::strip_prefix(reply, "```json");
  if (!inside) inside = text::strip_prefix(reply, "```");
  return inside ? text::strip_suffix(*inside, "```").value_or(reply) : reply;
}

}  // namespace

Result<std::vector<std::string>> run_draft_suggestions(ChatStore& store, const chat::ModelConnector& models,
                                                       const SuggestionRequest& request) {
  // Both limits count bytes, and the context is measured as the JSON text it becomes in the
  // prompt.
  if (request.draft.size() > max_draft_bytes || request.context.dump().size() > max_context_bytes) {
    return fail("Suggestion context is too long.");
  }
  std::optional<Bot> bot;
  // For any field other than a message the agent is left out, even if the request names one, and
  // with it the history and the agent's model.
  if (request.field == SuggestionField::Message && request.bot_id)
    bot = TRY(store.bots().get_bot(*request.bot_id));
  const auto subject = TRY(subject_of(store, request, bot));
  const auto model = TRY(choose_model(store, request, bot));
  const auto connection = TRY(store.providers().resolve_model_connection(model, /*scheduled=*/false));

  const core::ModelRequest question{.model = chat::requested_model(connection, model),
                                    .messages = {core::ModelMessage::system(instruction_for(request.field)),
                                                 core::ModelMessage::user(subject.dump())},
                                    .max_tokens = max_reply_tokens};
  const auto reply = TRY(models.ask_once(connection, question, time_limit, "Suggestions timed out."));
  return parse_suggestions(reply.content);
}

Result<std::vector<std::string>> parse_suggestions(std::string_view reply) {
  const auto offered = TRY(
      json::read<std::vector<std::string>>(without_fence(text::trim(reply))).or_fail("Invalid suggestions."));
  // Blank, overlong and repeated entries are skipped and do not count towards the three: " a",
  // "a", "", "b", "c", "d" gives a, b, c. Trimming comes first, so that entries that differ only
  // in outer spaces count as one. A list with nothing left to keep is an empty success, not an
  // error.
  std::vector<std::string> kept;
  for (const auto& entry : offered) {
    const auto suggestion = text::trim(entry);
    if (suggestion.empty() || text::count_characters(suggestion) > max_suggestion_characters) continue;
    if (std::ranges::find(kept, suggestion) == kept.end()) kept.emplace_back(suggestion);
    if (kept.size() == max_suggestions) break;
  }
  return kept;
}

// The handler holds references to the store and the connector, so both must live as long as the
// command can be called.
void add_suggestion_commands(ipc::CommandTable& table, ChatStore& store, const chat::ModelConnector& models) {
  table.add("draft_suggestions", {"request"},
            [&](const SuggestionRequest& request) { return run_draft_suggestions(store, models, request); });
}

}  // namespace tavix::suggestions
