/*
 * Checks what happens before the agent starts: which requests are refused, and what the agent gets
 * as history, user message, system prompt and context. input_of() runs a whole turn with an agent
 * that copies its input, so a test can look at it afterwards. The test class also implements three
 * of the plugs, and a test points a plug at itself before the turn that needs it. Turns share one
 * thread unless a test replaces it, so earlier turns form the history of later ones.
 */
#include <tavix/base/encoding.h>

#include "chat/instructions.h"
#include "chat_store/teams.h"
#include "turn_fixture.h"

namespace tavix::chat {
namespace {

using core::ModelMessage;
using testing::EndsWith;
using testing::SizeIs;
using testing::StartsWith;

const chat_attachments::MissionAttachment note{"n.txt", "text/plain", encode_base64("secret")};

// The plugs are protected bases so that the test bodies, which are derived classes, can assign
// `this` to them.
class Preparation : public TurnFixture,
                    protected MissionCheckpoints,
                    protected TeamMemory,
                    protected ChatGptSignIn {
 protected:
  // What the agent is given. Its references and sinks are dead by then.
  Input input_of(TurnRequest request) {
    std::optional<Input> seen;
    // This agent refers to a local variable and stays set after the return. A test that starts
    // another turn must first set its own agent or call input_of() again.
    agent = [&](const Input& input) {
      seen.emplace(input);
      return core::ExecutionResult{"Done"};
    };
    must(run(std::move(request)));
    return *seen;
  }

  std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string&, bool,
                                                          std::stop_token) override {
    return nullptr;
  }
  std::string read_team_memory(std::string_view) override { return "Ship \"it\""; }
  Result<std::shared_ptr<ChatGptAuthorization>> authorize(const ChatGptConnection&) override {
    return nullptr;
  }
};

TEST_F(Preparation, ARefusedMessageStoresNothingAndLeavesTheThreadFree) {
  EXPECT_EQ(error_of(start({.content = " \n"})), "message is empty");
  EXPECT_EQ(error_of(start({.thread_id = "x"})), "thread not found: x");

  choose_computer(ComputerKind::E2b);
  EXPECT_EQ(error_of(start()), "set your E2B API key in Settings to use the cloud computer");

  // The thread's own choice holds over the bot's. This failure comes after the thread was registered.
  execute("UPDATE threads SET environment = 'host'");
  // A file now stands where a folder is needed, so preparing the host workspace fails with an
  // error of the system.
  test::write_file(folder / "workspaces", "");
  EXPECT_THAT(error_of(start()), HasSubstr("os error"));

  // Holds for all four refusals together, including the last, which had already registered the
  // thread and had to free it again.
  EXPECT_THAT(messages(), IsEmpty());
  EXPECT_THAT(running.thread_ids(), IsEmpty());
  EXPECT_THAT(event_names(), IsEmpty());
}

// A turn that read its bot just before the bot's removal ended starts no later than the removal: the bot is
// still in the store here, as it was when the turn read it.
TEST_F(Preparation, ABotThatWasRemovedStartsNoTurn) {
  // The returned value is dropped without removed(), which counts as a removal that failed, so the
  // bot can start turns again.
  running.depart({bot.id}, 1s);
  must(run({.content = "After a removal that failed"}));

  // With removed() called, the refusal stays, both for a whole turn and for engage() alone.
  running.depart({bot.id}, 1s).removed();
  EXPECT_EQ(error_of(start({.content = "After the removal"})), "This agent is being removed.");
  EXPECT_EQ(error_of(running.engage({bot.id})), "This agent is being removed.");
  EXPECT_THAT(messages(), SizeIs(2));
}

TEST_F(Preparation, TheHistoryLeavesOutFailuresAndActivityAndOnlyNamesFiles) {
  must(run({.content = "Read", .attachments = {note}}));
  agent = [](const Input& input) -> AgentResult {
    input.activity_sink({.name = "tool"}, {});
    return fail("broken");
  };
  // Both turns fail, but only a message with an attachment is marked as failed along with its
  // turn. So "Kept" stays in the history and the next one drops out.
  run({.content = "Kept"}).ignore();
  run({.content = "Dropped with its file", .attachments = {note}}).ignore();

  const auto input = input_of({.content = "Again"});
  // The first message keeps its text and the file's name but not the file's contents. The tool
  // line and the "broken" errors are gone as well.
  EXPECT_THAT(input.history,
              ElementsAre(ModelMessage::user("Read\n\nPreviously attached (contents omitted): n.txt"),
                          ModelMessage::assistant("Done"), ModelMessage::user("Kept")));
  EXPECT_EQ(input.user_message, ModelMessage::user("Again"));
}

TEST_F(Preparation, ALeadMayBriefTheTeamOnlyOnAPersonsPlainMessage) {
  plugs.team_memory = this;
  const auto team = must(store->teams().install_team(must(store->teams().team_catalog()).front().id));
  // The lead is found through the bot of the first member, whichever member that is.
  const auto lead = *must(store->teams().lead_of_bot(*team.members.front().bot_id));
  thread = must(store->threads().create_thread(lead, ""));

  const auto input = input_of({.content = "Launch it"});
  EXPECT_EQ(std::get<agent_bridge::LeadContext>(*input.context).message, "Launch it");
  EXPECT_THAT(*input.task.system_prompt, HasSubstr("what you did.\n\nYou lead an installed team."));
  // The memory goes in as a JSON string, so its own quotes arrive escaped and cannot end the
  // value.
  EXPECT_THAT(input.history.at(0).content, EndsWith("these notes.\n{\"crew\":\"Ship \\\"it\\\"\"}"));

  // A scheduled turn and one with a file both run in the lead's thread and still get the standard
  // context.
  for (const auto& request : {TurnRequest{.scheduled = true}, TurnRequest{.attachments = {note}}}) {
    EXPECT_TRUE(std::holds_alternative<agent_bridge::StandardContext>(*input_of(request).context));
  }
}

TEST_F(Preparation, ATextOnlyMissionGetsItsAssignmentAndResumesFromItsFirstMessage) {
  plugs.missions = this;
  const std::string brief =
      R"({"task":{"instructions":"Write {context}","textOnly":true},"prerequisites":[1]})";
  // This first run stores the brief and a reply. The second run with the same brief adds only its
  // reply, so the brief appears once, and it gets no history although the thread has messages.
  must(run({.content = brief, .kind = PlanMission()}));

  const auto input = input_of({.content = brief, .kind = PlanMission()});
  EXPECT_THAT(messages(), ElementsAre(brief, "Done", "Done"));
  EXPECT_THAT(input.history, IsEmpty());
  EXPECT_TRUE(std::get<agent_bridge::MissionContext>(*input.context).text_only);
  // The "{context}" in the instructions must arrive as written and not be filled in like a
  // placeholder. A project missing from the brief is given as null.
  EXPECT_THAT(
      input.user_message->content,
      HasSubstr("assignment:\nWrite {context}\n\nReference context only (project and prior results):\n"
                R"({"prerequisites":[1],"project":null})"));
  // Only a real JSON true counts, not the string "true".
  EXPECT_FALSE(text_only_assignment(R"({"task":{"textOnly":"true"}})"));
}

TEST_F(Preparation, AChatGptConnectionNeedsItsSignInAndTakesNoAudio) {
  // Turns the fixture's provider into a ChatGPT connection with one model, whose full name is then
  // chosen in the requests.
  execute(R"(UPDATE model_providers SET id = 'c', auth_kind = 'chatgpt', models = '["chatgpt:c:m"]')");
  const std::string chosen = "chatgpt:c:m";
  EXPECT_EQ(error_of(start({.model = chosen})), "ChatGPT sign-in is unavailable");

  // authorize() succeeds with a null authorization, which is enough because the audio is refused
  // before anything uses it.
  plugs.chatgpt = this;
  EXPECT_EQ(
      error_of(start({.model = chosen, .attachments = {{"a", "audio/wav", encode_base64("RIFF....WAVE")}}})),
      "The ChatGPT connection does not accept audio attachments.");
  EXPECT_EQ(error_of(models.open_model_client({ChatGptConnection()}, {.scheduled = true})),
            "Scheduled ChatGPT plan use is not enabled.");
}

TEST(Instructions, BeginWithTheRoleOrElseThePrompt) {
  Bot bot;
  EXPECT_EQ(acting_policy_block(bot, false), std::nullopt);
  EXPECT_THAT(*acting_policy_block(bot, true), StartsWith("Mobile acting policy:"));

  // The prompt keeps its outer spaces, unlike the setup fields below, which are trimmed.
  bot.system_prompt = " Be brief ";
  EXPECT_THAT(*acting_policy_block(bot, false), StartsWith(" Be brief \n\nActing policy:"));

  // The blank duties get no line of their own. The prompt is still set, but the text now begins
  // with the role.
  bot.setup = {.role = " Writer ", .duties = " ", .boundaries = "No ads"};
  bot.professional_profile = ProfessionalProfile{.age = 30};
  EXPECT_THAT(*agent_profile_text(bot),
              StartsWith("Role: Writer\n\nBoundaries: No ads\n\nFictional professional profile for role and "
                         "communication style only. It grants no permissions.\n{\"age\":30,\"career\":[],"));
}

}  // namespace
}  // namespace tavix::chat
