/*
 * Checks a request and gathers what its turn runs on: the parsed message, thread, bot,
 * environment, model connection, history, instructions and folders. One Preparation object fills a
 * single PreparedTurn step by step, and the first step that fails ends the work with its error.
 * Later steps read what earlier ones stored, so their order matters. The thread is registered as
 * running midway, before its history is read, and a new user message is stored last.
 */
#include "chat/turn_preparation.h"

#include <algorithm>
#include <utility>

#include <tavix/base/text.h>
#include <tavix/model_openai/provider.h>
#include <tavix/os/files.h>

#include "chat/instructions.h"
#include "chat/workspaces.h"
#include "chat_store/providers.h"
#include "chat_store/settings.h"
#include "chat_store/teams.h"

namespace tavix::chat {
namespace {

// The thread's own choice wins, then the bot's, then the host. The result is thus never Unset: an
// unset thread with a Vm bot gives Vm, and with an unset bot gives Host.
ComputerKind environment_of(const Thread& thread, const Bot& bot) {
  if (thread.environment != ComputerKind::Unset) return thread.environment;
  return bot.sandbox.provider == ComputerKind::Unset ? ComputerKind::Host : bot.sandbox.provider;
}

// Without media every connection passes. With media, a connection without an API key is refused,
// and for the others the base URL decides what is supported.
Result<> check_media(const ModelConnection& connection, std::span<const core::MediaPart> media) {
  if (media.empty()) return {};
  const auto* const provider = std::get_if<ApiKeyConnection>(&connection);
  if (!provider) return fail("The ChatGPT connection does not accept audio attachments.");
  TRY(model_openai::check_media_support(provider->base_url, media));
  return {};
}

// Builds the model's view of earlier messages, in their stored order. Failed ones are left out, so
// neither a stored error text nor a message whose attachments went unanswered reaches the model.
// Taken by value so that the contents can be moved out.
std::vector<core::ModelMessage> replay(std::vector<Message> messages) {
  std::vector<core::ModelMessage> history;
  for (auto& message : messages) {
    if (message.failed) continue;
    history.push_back(
        message.role == MessageRole::User
            ? chat_attachments::attachment_history_message(std::move(message.content), message.payload)
            : core::ModelMessage::assistant(std::move(message.content)));
  }
  return history;
}

// Serves one request: run() can be called on a temporary alone, since it moves the finished turn
// out.
class Preparation {
 public:
  Preparation(const TurnServices& services, TurnRequest request)
      : services_(services), store_(services.store), turn_{.request = std::move(request)} {}

  Result<PreparedTurn> run() && {
    TRY(read_message());
    turn_.thread = TRY(store_.threads().get_thread(turn_.request.thread_id));
    turn_.bot = TRY(store_.bots().get_bot(turn_.thread.bot_id));
    TRY(choose_environment());
    TRY(choose_model());
    turn_.agent_id = TRY(Uuid::parse(turn_.bot.id));

    // The history is read under the registration, so that no other turn can be adding to it.
    turn_.running.emplace(TRY(services_.running.start(turn_.thread.id, turn_.bot.id)));
    TRY(load_history());
    TRY(write_instructions());
    turn_.auto_remember = TRY(store_.settings().get_setting(setting::auto_memory)) == "true";
    if (!turn_.is<EmailMission>()) {
      add_crew_note();
      TRY(prepare_folders());
    }
    // An id is already set when load_history found the mission's opening message; storing again
    // would put it in the thread twice. Being last, this leaves no message behind when an earlier
    // step fails.
    if (turn_.message_id.empty()) TRY(store_message());
    return std::move(turn_);
  }

 private:
  // Fills user_message, whose media choose_model checks later. Blank text is accepted as long as
  // there is an attachment.
  Result<> read_message() {
    auto& request = turn_.request;
    if (text::is_blank(request.content) && request.attachments.empty()) return fail("message is empty");
    files_ = TRY(chat_attachments::validate_attachments(std::exchange(request.attachments, {})));
    turn_.had_attachments = !files_.empty();

    // For a text-only plan mission the model gets the assignment taken from the content, while
    // request.content stays whole for the store.
    const auto assignment = turn_.is<PlanMission>() ? text_only_assignment(request.content) : std::nullopt;
    turn_.text_only = assignment.has_value();
    turn_.user_message = TRY(chat_attachments::attachment_model_parts(assignment.value_or(request.content),
                                                                      files_, services_.workers.stopping()));
    return {};
  }

  Result<> choose_environment() {
    turn_.environment = environment_of(turn_.thread, turn_.bot);
    // An email mission is answered without a computer, so it needs no cloud key even if its bot
    // uses the cloud.
    if (turn_.environment != ComputerKind::E2b || turn_.is<EmailMission>()) return {};
    turn_.cloud_api_key = TRY(store_.settings().get_setting(setting::e2b_api_key)).value_or("");
    if (turn_.cloud_api_key.empty())
      return fail("set your E2B API key in Settings to use the cloud computer");
    return {};
  }

  Result<> choose_model() {
    turn_.model = turn_.request.model;
    if (text::is_blank(turn_.model)) turn_.model = TRY(store_.bots().model_for_bot(turn_.bot));
    auto connection = TRY(store_.providers().resolve_model_connection(turn_.model, turn_.request.scheduled));
    // Uses the connection just resolved, and must come before authorize, which takes it over.
    TRY(check_media(connection, turn_.user_message.media));
    turn_.connection = TRY(services_.models.authorize(std::move(connection)));
    return {};
  }

  Result<> load_history() {
    auto messages = TRY(store_.messages().chat_history(turn_.thread.id));
    const auto opening = std::ranges::find(messages, MessageRole::User, &Message::role);
    // A plan or email mission whose thread already has a user message takes up the first one's id
    // and leaves the history empty. A chat turn, or a mission in a thread without one, replays
    // what is stored and gets its message stored at the end of run().
    const bool resumes_mission = !turn_.is<ChatTurn>() && opening != messages.end();
    if (resumes_mission) {
      turn_.message_id = opening->id;
    } else {
      turn_.history = replay(std::move(messages));
    }
    return {};
  }

  Result<> write_instructions() {
    if (turn_.is<PlanMission>()) {
      turn_.instructions = plan_mission_instructions(turn_.bot);
      return {};
    }
    turn_.instructions = turn_.is<EmailMission>()
                             ? email_mission_instructions(turn_.bot)
                             : acting_policy_block(turn_.bot, turn_.request.mobile_command_id.has_value());

    // Only a person's own words may become a team's objective.
    if (turn_.request.scheduled || turn_.had_attachments) return {};
    // True when the lead found for this bot is the bot itself; a mere member of a team gets no
    // lead block. Plan missions have returned above and so never lead.
    turn_.leads_team = TRY(store_.teams().lead_of_bot(turn_.bot.id)) == turn_.bot.id;
    if (turn_.leads_team) turn_.instructions = with_team_lead_block(turn_.instructions);
    return {};
  }

  // Must follow load_history, which assigns the history anew and would drop the note. The note
  // goes in front of the replayed messages. A failed team lookup counts as no team and does not
  // stop the turn.
  void add_crew_note() {
    const auto team = store_.teams().team_of_bot(turn_.bot.id).value_or(std::nullopt);
    if (!team) return;
    const auto notes = services_.plugs.team_memory.read_team_memory(*team);
    if (!notes.empty()) turn_.history.insert(turn_.history.begin(), crew_note(notes));
  }

  Result<> prepare_folders() {
    turn_.workspace = workspace_folder(services_.data_folder, turn_.agent_id);
    TRY(os::create_private_folders(turn_.workspace));
    for (const auto& grant : turn_.bot.sandbox.grants) {
      turn_.grants.push_back({.path = grant.path, .writable = grant.access != "ro"});
    }
    return {};
  }

  Result<> store_message() {
    const auto payload = chat_attachments::attachments_payload_json(files_);
    const NewMessage message{.thread_id = turn_.thread.id,
                             .role = MessageRole::User,
                             .content = turn_.request.content,
                             .payload = payload,
                             .mobile_command_id = turn_.request.mobile_command_id,
                             .files = files_};
    // The id is kept because a failed turn uses it to mark a message with attachments as failed.
    turn_.message_id = TRY(store_.messages().insert_message(message)).id;
    return {};
  }

  const TurnServices& services_;
  ChatStore& store_;
  PreparedTurn turn_;
  // Kept from read_message to store_message, so that the model and the store get the same
  // validated files.
  std::vector<DecodedAttachment> files_;
};

}  // namespace

Result<PreparedTurn> prepare_turn(const TurnServices& services, TurnRequest request) {
  return Preparation(services, std::move(request)).run();
}

}  // namespace tavix::chat
