/*
 * Checks the commands that create, complete, change and remove a bot, with a scripted model in
 * place of a real one. Replies are queued before the command that uses them, and the number of
 * model requests shows whether the model was asked at all. Some tests prepare or read rows through
 * the store, but the changes under test go through the driver's commands.
 */
#include "chat_store/bots.h"

#include "fixture.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;

class Bots : public ChatCommands {
 protected:
  // Starts from a generated profile, so the other members are filled in, and changes only the full
  // name, by which a test can tell whose reply was stored.
  static json::Value plausible_profile(std::string full_name) {
    auto profile = generate_professional_profile("Editor", "", SystemClock().now());
    profile.full_name = std::move(full_name);
    return json::to_value(profile);
  }

  // The values carry blanks on purpose: " Grace " has to be stored as "Grace", and " " as an empty
  // string.
  const json::Object typed{{"name", " Grace "},
                           {"model", " "},
                           {"role", "\tEditor\n"},
                           {"duties", " Proofs "},
                           {"boundaries", " "}};
};

TEST_F(Bots, ANewBotIsTrimmedAndGetsTheProfileThatItsModelWrote) {
  const auto profile = plausible_profile("Grace Written");
  model.enqueue(ScriptedReply::saying(profile.dump()));

  const auto created = driver.ok("chat_bot_create", typed);
  EXPECT_EQ(created["name"], "Grace");
  EXPECT_EQ(created["model"], "");
  EXPECT_EQ(created["setup"], parse_json(R"({"role":"Editor","duties":"Proofs","boundaries":""})"));
  EXPECT_EQ(created["professionalProfile"], profile);

  // After a restart the bot must come from the database. It is at index 1 because the fixture's
  // own bot was made first.
  driver.restart();
  EXPECT_EQ(driver.ok("chat_bots_list").at(1), created);
}

TEST_F(Bots, AModelThatGivesNoProfileDoesNotStopTheCreation) {
  // One reply is text that is no profile, the other a failed request. Either way the bot gets a
  // profile whose title is its role.
  for (const auto& reply : {ScriptedReply::saying("Sure, here it is!"), ScriptedReply{.status = 500}}) {
    model.enqueue(reply);
    EXPECT_EQ(driver.ok("chat_bot_create", typed)["professionalProfile"]["title"], "Editor");
  }
  // One request for each creation: a failure is not tried again.
  EXPECT_EQ(model.requests().size(), 2);
}

TEST_F(Bots, ANameAndARoleAreRequired) {
  // Both values are blank, and the error is about the name, so the name is checked first.
  EXPECT_EQ(refusal("chat_bot_create", with(typed, {{"name", " "}, {"role", ""}})), "bot name is required");
  for (const auto* command : {"chat_bot_create", "chat_bot_set_setup"}) {
    EXPECT_EQ(refusal(command, with(typed, {{"botId", bot}, {"role", " "}})),
              "agent role is required before the first mission");
  }
  EXPECT_THAT(column(driver.ok("chat_bots_list"), "id"), ElementsAre(bot));
}

TEST_F(Bots, OfTwoCallsThatCompleteAProfileTheFirstWriteStands) {
  // A bot that has a profile is not sent to the model, as the last call below shows, so the
  // profile is cleared first.
  run_sql("UPDATE bots SET professional_profile = NULL");
  const auto hold = std::make_shared<Hold>();
  model.enqueue({.chunks = {plausible_profile("Slow Writer").dump()}, .hold = hold});
  model.enqueue(ScriptedReply::saying(plausible_profile("Quick Writer").dump()));

  const auto slow = driver.send("chat_bot_create_profile", {{"botId", bot}});
  // The slow call must have taken the first queued reply before the second call starts, or the two
  // replies would change places.
  hold->wait_until_reached();
  const auto completed = driver.ok("chat_bot_create_profile", {{"botId", bot}});
  hold->release();

  EXPECT_EQ(completed["professionalProfile"]["fullName"], "Quick Writer");
  // The slow call returns the stored profile and not the one its own model reply held.
  EXPECT_EQ(must(driver.await(slow)), completed);
  EXPECT_EQ(driver.ok("chat_bot_create_profile", {{"botId", bot}}), completed);
  EXPECT_EQ(model.requests().size(), 2);
}

TEST_F(Bots, RemovingOneTakesItsThreadsAlong) {
  driver.ok("chat_bot_remove", {{"botId", bot}});
  EXPECT_EQ(driver.ok("chat_bots_list"), json::Array());
  EXPECT_EQ(driver.ok("chat_threads_list", {{"botId", bot}}), json::Array());

  // One set of arguments serves all six commands, so the difference in their answers is due to the
  // command: two accept a missing bot quietly, four refuse it.
  const auto arguments = with(typed, {{"botId", bot}, {"systemPrompt", ""}, {"grants", json::Array()}});
  for (const auto* command : {"chat_bot_remove", "chat_bot_set_setup"}) {
    EXPECT_EQ(driver.ok(command, arguments), nullptr) << command;
  }
  for (const auto* command : {"chat_bot_create_profile", "chat_bot_set_instructions", "chat_bot_grants_set",
                              "chat_thread_create"}) {
    EXPECT_EQ(refusal(command, arguments), "bot not found: " + bot) << command;
  }
}

TEST_F(Bots, SetupAndInstructionsAreStoredTrimmed) {
  driver.ok("chat_bot_set_setup", with(typed, {{"botId", bot}}));
  // The reply is the whole bot, so it also shows that writing the instructions kept the setup.
  const auto stored =
      driver.ok("chat_bot_set_instructions", {{"botId", bot}, {"systemPrompt", " Be brief.\n"}});
  EXPECT_EQ(stored["systemPrompt"], "Be brief.");
  EXPECT_EQ(stored["setup"]["role"], "Editor");
}

TEST_F(Bots, GrantsAreCheckedAndLeaveTheRestOfTheSandboxAlone) {
  must(store->bots().update_bot_sandbox(bot, [](BotSandbox& sandbox) { sandbox.vm = "tavix-own"; }));
  const auto grant = [&](const std::vector<GrantView>& grants) {
    return driver.call("chat_bot_grants_set", {{"botId", bot}, {"grants", json::to_value(grants)}});
  };

  // Three grants become two. " /srv/a " is trimmed and then equals the third path, and of the two
  // the first stands, so its access stays "ro".
  const BotSandbox expected{.grants = {{"/srv/a", "ro"}, {"/srv/b", "rw"}}, .vm = "tavix-own"};
  EXPECT_EQ(must(grant({{" /srv/a ", "ro"}, {"/srv/b", "rw"}, {"/srv/a", "rw"}})), json::to_value(expected));

  // A valid grant comes before the bad one. The last check of this test shows that it was not
  // stored either: a list is taken whole or not at all.
  for (const auto* path : {" ", "docs", "~/docs", "C:\\docs"}) {
    EXPECT_EQ(error_of(grant({{"/srv/c", "ro"}, {path, "ro"}})), "grant path must be an absolute folder");
  }
  // Unlike the path, the access is not trimmed, and its case matters.
  for (const auto* access : {"RW", " ro", ""}) {
    EXPECT_EQ(error_of(grant({{"/srv/c", access}})), "grant access must be ro or rw");
  }
  EXPECT_EQ(must(store->bots().get_bot(bot)).sandbox, expected);
}

}  // namespace
}  // namespace tavix::test
