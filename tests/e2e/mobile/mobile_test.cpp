/*
 * Drives the desktop app through its driver while a Node child process plays the relay and the
 * phones, and checks what commands sent from a phone do to the app. A call to a peer is one line
 * of JSON to the child and one line back. The fixture switches mobile control on, waits for the
 * relay to see the desktop, and pairs a phone before a test begins. Tests then compare the phone's
 * answers and events with the driver's status and with the chat store, which they also read and
 * change directly. Model replies are scripted, and those that are queued must be queued before the
 * command that uses them.
 */
#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/sql/database.h>
#include <tavix/testing/certificate.h>
#include <tavix/testing/testing.h>

#include "chat_store/messages.h"
#include "chat_store/settings.h"
#include "chat_store/threads.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::ElementsAre;
using testing::SizeIs;

// The relay and the phones of peers.mjs.
class Peers {
 public:
  // Replies carry no id and are matched to calls by order alone, so each call has to read its one
  // line before the next is made.
  json::Value call(std::string_view peer, std::string_view method, Array arguments = {}) {
    must(child_.input().write_all(json::Value(Array{peer, method, std::move(arguments)}).dump() + '\n'));
    return parse_json(next_line());
  }

  // The app connects to relay.example by name but is led to the child's local port. TLS still
  // checks that name, which is why the certificate is issued for it and given as the CA file.
  DriverOptions driver_options() const {
    return {.settings = {{"mobile_relay_origin", "https://relay.example"}},
            .network = {.ca_file = certificate_.file(),
                        .connect_to = {{{"relay.example", 443}, {"127.0.0.1", port_}}}}};
  }

 private:
  std::string next_line() { return must(lines_.next(Wait::at_most(patience))).value(); }

  // The order of these members matters: the child is given the certificate's files, the reader
  // needs the child's output, and the port is read through the reader.
  Certificate certificate_{{"relay.example"}};
  os::Child child_ = must(os::Child::start(
      {.program = node_path(),
       .arguments = {source_path("tests/e2e/mobile/peers.mjs"), certificate_.file(), certificate_.key_file()},
       .input = os::Stream::Pipe,
       .errors = os::Stream::Inherit}));
  os::LineReader lines_{child_.output(), 1024 * 1024};
  // The child's first line is its port. Were it left unread, the first call would take it for a
  // reply and each later call would get the answer of the one before.
  std::uint16_t port_ = text::parse_integer<std::uint16_t>(next_line()).value();
};

// Begins with one phone, called "phone", paired and authenticated.
class Mobile : public testing::Test {
 protected:
  void SetUp() override {
    driver.ok("mobile_enable", {{"enabled", true}});
    await_connection(1);
    device_id = pair("phone");
  }

  json::Value status() { return driver.ok("mobile_status"); }

  // The number counts the desktop connections the relay has ever seen, so after a restart a wait
  // for 2 cannot be met by the old connection. A failed ASSERT leaves only this helper; the caller
  // carries on.
  void await_connection(int number) {
    ASSERT_TRUE(eventually([&] {
      return peers.call("relay", "desktops") == Object{{"open", 1}, {"ever", number}} &&
             status()["connected"] == true;
    }));
  }

  // Pairing takes both sides in turn: the phone asks with the invitation's link, the desktop must
  // show the same code, and only once that is confirmed does the phone finish and get its device
  // id.
  std::string pair(const char* phone) {
    const auto code = peers.call(phone, "requestPairing", {driver.ok("mobile_invite")["url"]});
    EXPECT_EQ(status()["verificationCode"], code);
    driver.ok("mobile_confirm", {{"code", code}});
    auto id = peers.call(phone, "finishPairing").string_or();
    EXPECT_EQ(peers.call(phone, "authenticate"), "authenticated");
    return id;
  }

  // The result, or the error's text.
  json::Value command(const char* op, Object args = {}, const std::string& id = new_id(),
                      const char* phone = "phone") {
    // The default id is made anew at each call, so a repeated command needs its id passed in. An
    // error comes back as a plain JSON string, which lets tests compare refusals and results in
    // the same way.
    const auto reply = peers.call(phone, "command", {op, std::move(args), id});
    return reply["ok"] == true ? reply["result"] : reply["error"];
  }

  // The events returned include the named one, and they no longer count as unread.
  json::Value events_until(const char* name, const char* phone = "phone") {
    return peers.call(phone, "eventsUntil", {name});
  }

  // Reads the store itself rather than asking the app, so it also works after the driver has quit.
  std::size_t thread_count() { return must(chat.store->threads().list_threads(bot_id)).size(); }

  // The peers come first because the driver's options need their port. Being destroyed in reverse
  // order, the driver also goes before its relay.
  Peers peers;
  ChatDriver chat{peers.driver_options()};
  Driver& driver = chat.driver;
  const std::string bot_id = chat.new_bot();
  const Object first_words{{"botId", bot_id}, {"content", "Count."}};
  std::string device_id;
};

// The phone starts a turn that streams 300 deltas and waits, tries to instruct it while it runs, and pages
// through its thread once it is done. Each test checks one step of that.
class PhoneTurn : public Mobile {
 protected:
  PhoneTurn() {
    for (int number = 0; number < 300; ++number) reply.chunks.push_back(fmt::format("{} ", number));
  }

  // Replies and deltas are numbered on different threads, and the phone ends at a number out of turn.
  void to_the_running_turn() {
    // The reply is queued before the start that uses it. Waiting for the hold at the end
    // guarantees that the turn is still running when this returns.
    chat.model.enqueue(reply);
    peers.call("phone", "chatter", {100});
    thread_id = command("start", first_words)["threadId"].string_or();
    peers.call("phone", "chatter", {100});
    hold->wait_until_reached();
  }
  // Gives the events of the turn, to its end.
  json::Value to_the_end_of_the_turn() {
    to_the_running_turn();
    // The instruction must be refused before the hold is released; after that the turn could end
    // first and the instruction be accepted.
    EXPECT_EQ(command("instruct", faster(), instruction), "mission is running; wait for this turn to finish");
    hold->release();
    return events_until("chat://done");
  }

  // Shared with the scripted reply below, whose initializer uses it, so it has to be declared
  // first.
  const std::shared_ptr<Hold> hold = std::make_shared<Hold>();
  ScriptedReply reply{.hold = hold};
  std::string thread_id;
  // One id for the whole test, so that the instruction refused during the turn and the one sent
  // after it are the same command.
  const std::string instruction = new_id();
  // A function and not a field, because the thread's id is known only once the turn has started.
  Object faster() const { return {{"threadId", thread_id}, {"content", "Faster."}}; }
};

TEST_F(PhoneTurn, TheRosterShowsTheRunningMission) {
  to_the_running_turn();
  EXPECT_EQ(command("roster")["bots"], Array{Object({{"id", bot_id},
                                                     {"name", "Ada"},
                                                     {"working", true},
                                                     {"missionId", thread_id},
                                                     {"missionTitle", "Count."},
                                                     {"activity", nullptr}})});
}

TEST_F(PhoneTurn, EveryDeltaReachesThePhoneInOrder) {
  const auto events = to_the_end_of_the_turn();
  std::string streamed;
  // The chunks join to "0 1 2 " and so on up to "299 ", so a delta lost, doubled or out of place
  // changes the text.
  for (const auto& event : events.elements()) streamed += event["payload"]["text"].string_or();
  EXPECT_EQ(streamed, text::join(reply.chunks, ""));
  EXPECT_EQ(command("missions", {{"botId", bot_id}}).at(0)["state"], "completed");
}

TEST_F(PhoneTurn, AnInstructionRefusedDuringTheTurnCanBeRepeatedAfterIt) {
  to_the_end_of_the_turn();
  // The refusal was not kept as the command's answer.
  chat.model.enqueue(ScriptedReply::saying("Done."));
  EXPECT_TRUE(command("instruct", faster(), instruction)["messageId"].is_string());
  events_until("chat://done");
}

TEST_F(PhoneTurn, ItsThreadComesInPagesNewestFirst) {
  to_the_end_of_the_turn();
  // With "Count." and the model's reply the thread then holds 22 messages. The first page takes
  // the newest 20 and leaves those two for the second, where "Count." is at index 0 because a page
  // itself runs from old to new.
  for (int number = 0; number < 20; ++number) {
    must(chat.store->messages().append_message(thread_id, MessageRole::User, "More."));
  }
  const auto newer = command("messages", {{"threadId", thread_id}});
  EXPECT_THAT(newer["messages"].elements(), SizeIs(20));
  // A page's "next" is passed as "before" to get the page preceding it, and null marks the last
  // one.
  const auto older = command("messages", {{"threadId", thread_id}, {"before", newer["next"]}});
  EXPECT_EQ(older["messages"].at(0)["content"], "Count.");
  EXPECT_TRUE(older["next"].is_null());
}

TEST_F(Mobile, AnAnswerTooLargeForTheRelayIsRefused) {
  // The name alone makes the roster's answer 450,000 characters long. The phone gets a short error
  // in its place, so its command is still answered.
  must(chat.store->database().execute("UPDATE bots SET name = ?", std::string(450'000, 'x')));
  EXPECT_EQ(command("roster"), "response is too large for mobile transport");
}

TEST_F(Mobile, DecidesApprovalsAndCancels) {
  const Object arguments{{"serverId", "files"}, {"tool", "wipe"}, {"arguments", Object()}};
  const auto thread_id = chat.new_thread(bot_id);
  // Starts a turn whose model calls a tool, and returns the approval's id once the phone can see
  // it. The approval is stored inside the polled condition, so the one checked is the one that
  // ended the wait.
  const auto await_approval = [&] {
    chat.model.enqueue(ScriptedReply::calling("mcp_call_tool", arguments));
    command("instruct", {{"threadId", thread_id}, {"content", "Wipe."}});
    json::Value approval;
    EXPECT_TRUE(eventually([&] { return (approval = command("approvals").at(0)).is_object(); }));
    // The id cannot be foretold and is copied from the approval itself. The comparison still
    // covers the other fields, and shows that no notice is added when the call holds no hidden
    // value.
    EXPECT_EQ(approval,
              Object({{"id", approval["id"]}, {"tool", "mcp.call_tool"}, {"arguments", arguments}}));
    return approval["id"];
  };

  for (const bool approved : {false, true}) {
    const Object decision{{"approvalId", await_approval()}, {"approved", approved}};
    // Only an approved call goes back to the model. After a denial the turn ends in an error, and
    // a queued reply would be left for the next round.
    if (approved) chat.model.enqueue(ScriptedReply::saying("Done."));
    EXPECT_EQ(command("decide", decision)["applied"], true);
    // This is a new command with its own id, so the false comes from the approval being already
    // decided and not from a remembered answer.
    EXPECT_EQ(command("decide", decision)["applied"], false);
    events_until(approved ? "chat://done" : "chat://error");
  }

  // This approval is left undecided: cancelling the turn has to remove it as well, and a second
  // cancel finds nothing to stop.
  await_approval();
  EXPECT_EQ(command("cancel", {{"threadId", thread_id}})["requested"], true);
  events_until("chat://error");
  EXPECT_EQ(command("approvals"), Array());
  EXPECT_EQ(command("cancel", {{"threadId", thread_id}})["requested"], false);
}

// The phone is shown the call's stand-ins, and told that the values behind them go out as they are.
TEST_F(Mobile, AnApprovalSaysWhichHiddenValuesTheCallSends) {
  const std::string key = "sk-proj-Zq81mXw4Lp0vN7tR2s";
  // Saving the key with the provider is what lets the app recognise it in the tool's arguments
  // below.
  driver.ok("chat_provider_save", {{"id", driver.ok("chat_providers_list").at(0)["id"]},
                                   {"name", "Scripted"},
                                   {"baseUrl", chat.model.base_url()},
                                   {"apiKey", key},
                                   {"models", Array{ScriptedModel::model_name}}});
  const auto thread_id = chat.new_thread(bot_id);
  chat.model.enqueue(ScriptedReply::calling(
      "mcp_call_tool",
      Object{{"serverId", "files"}, {"tool", "send"}, {"arguments", Object{{"token", key}}}}));
  command("instruct", {{"threadId", thread_id}, {"content", "Send it."}});
  json::Value approval;
  EXPECT_TRUE(eventually([&] { return (approval = command("approvals").at(0)).is_object(); }));
  EXPECT_EQ(approval["arguments"]["arguments"]["token"], "***");
  EXPECT_EQ(approval["notice"],
            "Allowing it sends the key of provider Scripted in the clear, not the stand-in shown here.");
  EXPECT_EQ(command("decide", {{"approvalId", approval["id"]}, {"approved", false}})["applied"], true);
  events_until("chat://error");
}

// The phone approves a tool and stops the turn as the model's answer to the tool arrives: the Stop either
// cuts the turn short or says that it had finished, and the thread takes the next instruction at once.
TEST_F(Mobile, AStopAsTheApprovedToolIsAnsweredSaysWhetherItCutTheTurn) {
  const auto thread_id = chat.new_thread(bot_id);
  const auto hold = std::make_shared<Hold>();
  chat.model.enqueue(ScriptedReply::calling(
      "mcp_call_tool", Object{{"serverId", "files"}, {"tool", "wipe"}, {"arguments", Object()}}));
  // The model's answer to the tool's result. The hold stops it there, so the test knows that the
  // tool is done with before it races the Stop against the end of the turn.
  chat.model.enqueue({.chunks = {"Done."}, .hold = hold});
  command("instruct", {{"threadId", thread_id}, {"content", "Wipe."}});
  json::Value approval;
  EXPECT_TRUE(eventually([&] { return (approval = command("approvals").at(0)).is_object(); }));
  EXPECT_EQ(command("decide", {{"approvalId", approval["id"]}, {"approved", true}})["applied"], true);
  hold->wait_until_reached();

  hold->release();
  // Either outcome is allowed, but the thread must agree with it: true needs one "Mission
  // cancelled (failed)" line and no "Done.", false the reverse.
  const bool stopped = command("cancel", {{"threadId", thread_id}})["requested"] == true;
  chat.model.enqueue(ScriptedReply::saying("Again."));
  EXPECT_TRUE(command("instruct", {{"threadId", thread_id}, {"content", "Again."}})["messageId"].is_string());
  EXPECT_TRUE(eventually([&] { return chat.lines(thread_id).back() == "Again."; }));
  const auto lines = chat.lines(thread_id);
  EXPECT_EQ(std::ranges::count(lines, "Mission cancelled (failed)"), stopped ? 1 : 0);
  EXPECT_EQ(std::ranges::count(lines, "Done."), stopped ? 0 : 1);
}

TEST_F(Mobile, RunsARepeatedCommandOnce) {
  // Answers however many requests come, so a repeat that wrongly ran again would show up as a
  // second thread.
  chat.model.answer_by([](const json::Value&) { return ScriptedReply::saying("One."); });
  const auto id = new_id();
  const auto replies = peers.call("phone", "repeat", {"start", first_words, id, 3});
  auto started = replies.at(0)["result"];
  // In parentheses this makes an array of three copies of the first reply; all three sendings must
  // get the same answer.
  EXPECT_EQ(replies, Array(3, replies.at(0)));
  events_until("chat://done");
  EXPECT_EQ(thread_count(), 1);
  EXPECT_EQ(command("start", first_words, id), started);
  EXPECT_EQ(command("start", {{"botId", bot_id}, {"content", "Else."}}, id),
            "command id reused with different arguments");

  driver.restart();
  await_connection(2);
  // The phone has to authenticate again on the new connection. The result of the old command
  // survives the restart.
  EXPECT_EQ(peers.call("phone", "authenticate"), "authenticated");
  EXPECT_EQ(command("start", first_words, id), started);

  // As after a crash between the turn's start and the storing of the result.
  must(chat.store->database().execute("UPDATE mobile_commands SET result_json = NULL"));
  // The answer is now found again from the thread that the command had started, and differs from
  // the stored one only by this mark.
  started.set("reconciled", true);
  EXPECT_EQ(command("start", first_words, id), started);
  EXPECT_THAT(chat.lines(started["threadId"].string_or()), ElementsAre("Count.", "One."));
  EXPECT_EQ(thread_count(), 1);

  pair("other");
  // A command id counts per phone: the same id from another phone is a new command and starts a
  // second thread.
  EXPECT_TRUE(command("start", first_words, id, "other")["reconciled"].is_null());
  EXPECT_EQ(thread_count(), 2);
}

TEST_F(Mobile, ChangesNothingUnlessSwitchedOnExactly) {
  // Behind the relay's back, which rereads the setting only at its next keep-alive.
  must(chat.store->settings().set_setting("mobileEnabled", "True"));
  // Only the exact text "true" switches it on. The connection is still open, so the phone gets a
  // refusal for the start while the roster is still answered.
  EXPECT_EQ(status()["enabled"], false);
  const auto id = new_id();
  EXPECT_EQ(command("start", first_words, id), "mobile control is disabled");
  EXPECT_THAT(command("roster")["bots"].elements(), SizeIs(1));
  EXPECT_EQ(thread_count(), 0);

  // Nothing of the refusal was kept.
  must(chat.store->settings().set_setting("mobileEnabled", "true"));
  chat.model.enqueue(ScriptedReply::saying("One."));
  EXPECT_TRUE(command("start", first_words, id)["threadId"].is_string());
  events_until("chat://done");
  EXPECT_EQ(thread_count(), 1);
}

TEST_F(Mobile, BadPacketsAndFramesAchieveNothing) {
  for (const auto* frame : {"", "null", "{", R"({"type":"left"})", R"({"from":"x","packet":{}})"}) {
    peers.call("relay", "inject", {frame});
  }
  peers.call("phone", "attack", {"start", first_words});
  // Getting any answer here shows that the connection outlived the bad frames.
  EXPECT_EQ(command("format"), "unsupported operation");
  EXPECT_EQ(command("missions", {{"botId", bot_id}}), Array());
  EXPECT_EQ(peers.call("phone", "unread"), Array());

  // Once the app has quit, nothing still on its way can add a thread after the count.
  driver.quit();
  EXPECT_EQ(thread_count(), 0);
}

TEST_F(Mobile, ARevokedPhoneIsToldAndHearsNoMore) {
  const auto other_id = pair("other");
  EXPECT_EQ(status()["devices"].at(0)["id"], other_id);
  EXPECT_EQ(driver.ok("mobile_revoke", {{"deviceId", device_id}}), true);
  EXPECT_EQ(driver.ok("mobile_revoke", {{"deviceId", device_id}}), false);
  EXPECT_EQ(events_until("revoked"), parse_json(R"([{"event":"revoked"}])"));
  EXPECT_THAT(status()["devices"].elements(), SizeIs(1));

  peers.call("phone", "chatter", {1});
  chat.model.enqueue(ScriptedReply::saying("Private."));
  chat.ask(chat.new_thread(bot_id), "Hello.");
  // The other phone must have the event before the revoked one is checked; without this wait, an
  // empty list would prove nothing.
  events_until("chat://done", "other");
  EXPECT_EQ(peers.call("phone", "unread"), Array());
  EXPECT_EQ(peers.call("phone", "authenticate"), "revoked");
}

TEST_F(Mobile, ComesBackAfterTheRelayDropsAndKeepsOnlyTheInvitation) {
  const auto link = driver.ok("mobile_invite")["url"];
  // Leaves a pairing half done, its code not confirmed, so that the drop has something to forget.
  peers.call("other", "requestPairing", {link});
  peers.call("relay", "drop");
  await_connection(2);
  EXPECT_TRUE(status()["verificationCode"].is_null());
  EXPECT_EQ(peers.call("phone", "authenticate"), "authenticated");
  EXPECT_THAT(command("roster")["bots"].elements(), SizeIs(1));

  peers.call("other", "requestPairing", {link});
  peers.call("other", "leave");
  EXPECT_TRUE(eventually([&] { return status()["verificationCode"].is_null(); }));

  // Unlike malformed text, a binary frame costs the connection, and the desktop makes a third one.
  peers.call("relay", "inject", {"binary", true});
  await_connection(3);
}

TEST_F(Mobile, SwitchingOffEndsABusyConnection) {
  peers.call("phone", "chatter", {3000});
  driver.ok("mobile_enable", {{"enabled", false}});
  // Sooner than the next keep-alive would notice.
  EXPECT_TRUE(eventually([&] { return peers.call("relay", "desktops")["open"] == 0; }, 15s));
  // Being switched off is reported ahead of the missing connection, which has its own error in the
  // test below.
  EXPECT_EQ(error_of(driver.call("mobile_invite")), "mobile control is disabled");
}

TEST(MobileWithoutARelay, SaysSo) {
  Driver driver({.settings = {{"mobile_relay_origin", ""}}});
  // Switching on succeeds without a relay. The status keeps "enabled" apart from "configured", and
  // only the invitation fails.
  driver.ok("mobile_enable", {{"enabled", true}});
  EXPECT_EQ(
      driver.ok("mobile_status"),
      parse_json(
          R"({"enabled":true,"connected":false,"configured":false,"verificationCode":null,"devices":[]})"));
  EXPECT_EQ(error_of(driver.call("mobile_invite")), "desktop disconnected");
}

}  // namespace
}  // namespace tavix::test
