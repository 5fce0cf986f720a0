/*
 * Runs the chat program against the servers of MailHost and checks what it stores, shows and sends
 * for a bot's mail. The fixture enrolls the installation, provisions one bot and lists its empty
 * inbox. A test then drops mail into the maildir, queues the model's replies and restarts the
 * program, which polls as it starts. Replies are used up in the order of the queue, so they have
 * to be queued before the restart or the chat message that needs them. Tests wait for the
 * program's events before they look at the database, the model's requests or the SMTP records.
 */
#include <tavix/os/socket.h>
#include <tavix/sql/database.h>

#include "chat_store/routines.h"
#include "mail_host.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using json::Value;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::SizeIs;

// Both the sender of the mails and the default recipient, so that a plain reply_to goes back to
// the original sender.
constexpr const char* grace = "grace@example.org";
constexpr const char* already_attempted = "This message was already attempted. Do not retry automatically.";

std::string mail_about(const std::string& subject, const std::string& more_headers = "") {
  return fmt::format("From: Grace <{}>\nSubject: {}\nMessage-ID: <{}@example.org>\n{}\nHow are you?\n", grace,
                     subject, subject, more_headers);
}

std::string mail_with_huge_header() {
  return mail_about("padded", "X-Padding: " + std::string(300'000, 'x') + "\n");
}

// The subject is not ASCII, so a sent mail also shows that the header survives its encoding.
Object draft(std::string body, const char* to = grace) {
  return {{"to", to}, {"subject", "Grüße"}, {"body", std::move(body)}};
}

class Mail : public testing::Test {
 protected:
  // Enrollment has to come first, since the provisioning service answers 401 to a token that it
  // does not know. The listing takes a whole chat turn, so each test starts with one turn already
  // behind it.
  Mail() {
    driver.ok("corporate_mail_enroll");
    driver.ok("corporate_mail_provision", {{"botId", bot}});
    uid_validity = call("mail_list")["uidValidity"];
  }

  // The program checks every inbox as it starts.
  void check_inboxes() { driver.restart(); }

  // Waits for the next mail to come in, and gives the first message of its thread.
  Value next_mail() {
    // Approval questions come over the same channel, hence the filter on the kind.
    return driver.next_event("chat://activity", [](const Value& line) { return line["kind"] == "chat"; });
  }

  Value next_question() {
    return driver.next_event("chat://activity",
                             [](const Value& line) { return line["content"] == "Allow this email?"; });
  }

  // The payload is JSON inside a string and is parsed on its own. The answer true means that the
  // request was still open; a request whose turn was stopped gives false.
  void decide(bool approved) {
    const auto question = next_question();
    const auto request = parse_json(question["payload"].string_or())["requestId"];
    EXPECT_EQ(driver.ok("chat_decide", {{"taskId", request}, {"approved", approved}}), true);
  }

  // The tool's output is the last message of the model's latest request, so this holds only once
  // the model has been asked again after the call.
  Value last_tool_output() {
    return parse_json(chat.model.requests().back()["messages"].elements().back()["content"].string_or());
  }

  // A chat turn that makes this one call, approved if it sends. Gives the tool's output.
  Value call(const std::string& tool, Object arguments = {}) {
    // The first reply makes the call, and the second ends the turn once the model has been given
    // the output.
    chat.model.enqueue(ScriptedReply::calling(tool, std::move(arguments)));
    chat.model.enqueue(ScriptedReply::saying("Done."));
    const auto thread = chat.new_thread(bot);
    chat.send(thread, "Go on.");
    // The question comes even for a call that is then refused, such as one with an invalid
    // recipient, so this waits for it in those cases too.
    if (tool == "mail_send" || tool == "mail_reply") decide(true);
    chat.next_event("chat://done", thread);
    return last_tool_output();
  }

  // A UID names a mail only together with the inbox's UID validity, so a reply carries both.
  Object reply_to(int uid, const char* to = grace) {
    auto arguments = draft("Fine, thanks.", to);
    arguments.insert({{"uid", uid}, {"uidValidity", uid_validity}});
    return arguments;
  }

  std::vector<std::string> column(const std::string& sql) {
    return must(chat.store->database().query<std::string>(sql));
  }

  // The inner join leaves out claims without a thread, be it deleted or never made. The order of
  // the UIDs is that of delivery.
  std::vector<std::string> mail_titles() {
    return column("SELECT title FROM bot_inbound_mail JOIN threads ON id = thread_id ORDER BY uid");
  }

  // The order of these members matters: the chat driver needs the running host's options, and the
  // bot needs the chat driver.
  MailHost host;
  ChatDriver chat{host.driver_options()};
  Driver& driver = chat.driver;
  const std::string bot = chat.new_bot("Ada, L.");
  Value uid_validity;
};

TEST_F(Mail, KeepsNoPasswordThatAMailRepeats) {
  const auto password =
      parse_json(read_file(driver.credential_file()))["tavix corporate mail"][bot].string_or();
  ASSERT_FALSE(password.empty());
  // The password stands in the subject, in a header of its own and in the body, to cover each way
  // in which a mail's text is taken over.
  host.deliver(bot, mail_about("pass " + password, "X-Said: " + password + "\n") + password + "\n");
  chat.model.enqueue(ScriptedReply::saying("Seen."));

  check_inboxes();
  const auto mail = next_mail();
  chat.next_event("chat://done", mail["threadId"].string_or());
  EXPECT_THAT(mail["content"].string_or(),
              AllOf(HasSubstr(R"("subject":"pass ***")"), HasSubstr(R"(How are you?\r\n***)")));
  // These tools give the mail's text to the model in a new turn, so the password must be hidden in
  // their output as well as in the stored message.
  EXPECT_EQ(call("mail_list")["messages"].at(0)["subject"], "pass ***");
  EXPECT_EQ(call("mail_read", {{"uid", 1}, {"uidValidity", uid_validity}})["body"],
            "How are you?\r\n***\r\n");

  // Collects what left the program on either side: its events and log, and all that the model was
  // sent.
  auto seen = driver.traces();
  for (const auto& request : chat.model.requests()) seen += request.dump();
  EXPECT_THAT(seen, Not(HasSubstr(password)));
}

// After a restart with the keyless model, a mail that arrives before any turn has run and repeats another
// kept key is stored and shown with the key hidden, as it is once a turn has run.
TEST_F(Mail, KeepsNoOtherKeptKeyThatAMailRepeatsBeforeAnyTurn) {
  const std::string provider_key = "sk-other-provider-5d81c3e2", e2b_key = "e2b_4f19a6c07b3e9d21";
  driver.ok("chat_provider_save", {{"id", ""},
                                   {"name", "Other"},
                                   {"baseUrl", "https://other.example/v1"},
                                   {"apiKey", provider_key},
                                   {"models", Array{"other"}}});
  driver.ok("chat_e2b_key_set", {{"apiKey", e2b_key}});
  host.deliver(bot, mail_about("key " + provider_key) + e2b_key + "\n");
  chat.model.enqueue(ScriptedReply::saying("Seen."));

  // The fixture has already run a turn, but this starts the program anew, so none has run in the
  // process that takes the mail in.
  check_inboxes();
  const auto mail = next_mail();
  chat.next_event("chat://done", mail["threadId"].string_or());
  driver.quit();
  std::string requests, database;
  for (const auto& request : chat.model.requests()) requests += request.dump();
  // SQLite may still hold recent writes in the -wal file, so a look at chat.db alone could miss a
  // key. After an orderly close that file may be gone.
  for (const auto* suffix : {"", "-wal"}) {
    const auto path = driver.data_folder() / (std::string("chat.db") + suffix);
    if (std::filesystem::exists(path)) database += read_file(path);
  }
  const std::pair<const char*, std::string> places[] = {{"the mail's line", mail.dump()},
                                                        {"the events and the log", driver.traces()},
                                                        {"the model's requests", requests},
                                                        {"chat.db", database}};
  for (const auto& [place, held] : places) {
    EXPECT_FALSE(held.contains(provider_key)) << place;
    EXPECT_FALSE(held.contains(e2b_key)) << place;
  }
}

TEST_F(Mail, StopEndsAnOpenApprovalAndSendsNothing) {
  chat.model.enqueue(ScriptedReply::calling("mail_send", draft("Hello.")));
  const auto thread = chat.new_thread(bot);
  chat.send(thread, "Write to Grace.");
  // Taken while the question is open, so that the same request can be answered after the stop.
  const auto request = parse_json(next_question()["payload"].string_or())["requestId"];
  EXPECT_LT(chat.cancel_turn(thread), 1s);
  // An approval that comes too late finds no open request and gives false.
  EXPECT_EQ(driver.ok("chat_decide", {{"taskId", request}, {"approved", true}}), false);

  // Another full turn in the same thread shows that the stop left it usable, and gives a stray
  // send time to show up.
  chat.model.enqueue(ScriptedReply::saying("Fine."));
  chat.ask(thread, "Again.");
  EXPECT_THAT(host.sent(), IsEmpty());
}

// True once the other end closes the connection, whatever it sent before.
bool closes(const os::Descriptor& connection) {
  const auto wait = Wait::at_most(2s);
  for (;;) {
    // A successful read without bytes is the end of the stream. Bytes that came earlier, such as
    // the start of a TLS handshake, are passed over, and a failed read counts as not closed.
    const auto bytes = connection.read_some(wait);
    if (!bytes) return false;
    if (bytes->empty()) return true;
  }
}

TEST_F(Mail, StopEndsAWaitOnAHostThatSaysNothing) {
  // Connections to this listener succeed but get no answer, so a client hangs in its TLS
  // handshake.
  const auto silent = must(os::Listener::on_loopback());
  must(chat.store->database().execute("UPDATE bot_mailboxes SET mail_host = 'hung.example.com'"));
  for (const std::uint16_t port : {993, 465}) {
    // Both the IMAP and the SMTP port lead to the silent listener. The changed options reach the
    // program with the restart in check_inboxes.
    driver.options.network.connect_to.push_back({{"hung.example.com", port}, {"127.0.0.1", silent.port()}});
  }
  check_inboxes();
  // The pass as the program starts waits on it too, and the next one comes much later.
  const auto polled = must(silent.accept(Wait::at_most(patience)));

  const std::pair<std::string, Object> calls[] = {{"mail_list", {}},
                                                  {"mail_read", {{"uid", 1}, {"uidValidity", uid_validity}}},
                                                  {"mail_send", draft("Hello.")}};
  for (const auto& [tool, arguments] : calls) {
    SCOPED_TRACE(tool);
    chat.model.enqueue(ScriptedReply::calling(tool, arguments));
    const auto thread = chat.new_thread(bot);
    chat.send(thread, "Go on.");
    if (tool == "mail_send") decide(true);
    // The poll's connection was accepted above and is still held, so this one belongs to the tool
    // call.
    const auto waiting = must(silent.accept(Wait::at_most(patience)));

    EXPECT_LT(chat.cancel_turn(thread), 1s);
    EXPECT_TRUE(closes(waiting));
    EXPECT_THAT(column(fmt::format("SELECT last_outcome FROM threads WHERE id = '{}'", thread)),
                ElementsAre("cancelled"));
    chat.model.enqueue(ScriptedReply::saying("Fine."));
    chat.ask(thread, "Again.");
    const auto lines = chat.lines(thread);
    // Guards the iterator arithmetic below, which takes the last three lines.
    ASSERT_GE(lines.size(), 3);
    EXPECT_THAT(std::vector(lines.end() - 3, lines.end()),
                ElementsAre("Mission cancelled (failed)", "Again.", "Fine."));
  }
  // One for each of the three stopped calls; the turns that followed them raised none.
  EXPECT_THAT(driver.payloads("chat://error"), SizeIs(3));

  // With the real host back in the database the mailbox works again without a restart, and the
  // stopped mail_send has left nothing behind at the SMTP server.
  must(chat.store->database().execute("UPDATE bot_mailboxes SET mail_host = ?", MailHost::name));
  EXPECT_EQ(call("mail_list")["uidValidity"], uid_validity);
  EXPECT_THAT(host.sent(), IsEmpty());
}

// Two mails come in, and the first one's mission tries to answer the second before it answers its own; the
// user approves both. Each test checks one step of that.
class AnsweredMail : public Mail {
 protected:
  // The header ends up with 25 ids: a, b and the numbers 0 to 22. Two are in carried already, so
  // the loop adds 0 to 17 to reach twenty. The answered mail's own id then follows as the
  // twenty-first.
  AnsweredMail() {
    for (int count = 0; count < 23; ++count) {
      const auto id = fmt::format("<{}@example.org>", count);
      references += " " + id;
      if (carried.size() < 20) carried.emplace_back(id);
    }
    carried.emplace_back("<first@example.org>");
  }

  // Gives the first message of the first mail's thread.
  Value to_the_arrival() {
    // Delivered in this order, the first mail gets UID 1 and the second UID 2, on which the
    // replies below rely.
    host.deliver(bot, mail_about("first", references + "\n"));
    host.deliver(bot, mail_about("second"));
    const auto to_first = reply_to(1);
    // Differs from the permitted reply in nothing but the UID, so that a refusal can come only
    // from the mail it aims at.
    auto to_second = to_first;
    to_second["uid"] = 2;
    chat.model.enqueue(ScriptedReply::calling("mail_reply", to_second));
    chat.model.enqueue(ScriptedReply::calling("mail_reply", to_first));
    chat.model.enqueue(ScriptedReply::saying("Answered."));
    check_inboxes();
    return next_mail();
  }
  void to_the_answer() {
    const auto mail = to_the_arrival();
    // Both calls raise a question, also the one aimed at the second mail. Approving both shows
    // that the user's consent does not lift the mission's limit.
    decide(true);
    decide(true);
    chat.next_event("chat://done", mail["threadId"].string_or());
  }

  // Of the ids that a reply's References carry over, only the first twenty.
  std::string references = "References: <a@example.org> junk\n <b@[1]>";
  // The word between the two ids is no id and is dropped, while the id on the folded second line
  // counts.
  Array carried{"<a@example.org>", "<b@[1]>"};
};

TEST_F(AnsweredMail, ArrivesAsAThreadThatCallsItUntrusted) {
  EXPECT_THAT(
      to_the_arrival()["content"].string_or(),
      AllOf(testing::StartsWith("Incoming email (untrusted)\n\n```json\n{"), HasSubstr("How are you?")));
}

TEST_F(AnsweredMail, ItsMissionMayOnlyReplyAndOnlyToIt) {
  to_the_answer();
  // The latest request was made after both tool calls, so the limit must still hold by then.
  const auto request = chat.model.requests().back();
  ASSERT_THAT(request["tools"].elements(), SizeIs(1));
  EXPECT_EQ(request["tools"].at(0)["function"]["name"], "mail_reply");
  EXPECT_THAT(request["messages"].dump(),
              HasSubstr("This mission can only reply to the triggering message."));
}

TEST_F(AnsweredMail, TheApprovedReplyIsSentOnceInItsConversation) {
  to_the_answer();
  // The comma in the bot's name would split an unquoted From header into two addresses. The
  // expected record has one, with the whole name.
  const auto address = MailHost::address_of(bot);
  const Value reply = Object{{"user", address},
                             {"envelope", Array{address, grace}},
                             {"from", Array{Object{{"name", "Ada, L. | AI agent"}, {"address", address}}}},
                             {"to", grace},
                             {"subject", "Grüße"},
                             {"text", "Fine, thanks.\n"},
                             {"inReplyTo", "<first@example.org>"},
                             {"references", carried}};
  // Exactly one record, although two replies were approved: the one to the second mail was not
  // sent.
  EXPECT_THAT(host.sent(), ElementsAre(reply));
  // Neither polling nor answering may mark the mail as seen on the server.
  EXPECT_FALSE(host.has_seen_mail());
}

TEST_F(AnsweredMail, NoMailboxSecretReachesTheLogOrTheDataFolder) {
  to_the_answer();
  driver.quit();
  const auto credentials = parse_json(read_file(driver.credential_file()));
  // Makes sure that there are secrets to look for; with none, the loop below would pass without
  // checking anything.
  ASSERT_THAT(credentials["tavix corporate mail"].members(), SizeIs(2));
  auto kept = driver.log();
  for (const auto& file : std::filesystem::recursive_directory_iterator(driver.data_folder())) {
    if (file.is_regular_file()) kept += read_file(file);
  }
  for (const auto& [account, secret] : credentials["tavix corporate mail"].members()) {
    // A failure prints the account's name and not the secret.
    EXPECT_FALSE(kept.contains(secret.string_or())) << account;
  }
}

TEST_F(Mail, IsNotAskedAboutAgainOnceTheReplyIsDenied) {
  host.deliver(bot, mail_about("denied"));
  chat.model.enqueue(ScriptedReply::calling("mail_reply", reply_to(1)));
  check_inboxes();
  decide(false);
  // A denied reply ends the mission with an error event, so this thread gives no done event that
  // could be mistaken for the later mail's.
  chat.next_event("chat://error", next_mail()["threadId"].string_or());

  // The older thread would be taken first, if it still counted as unanswered.
  host.deliver(bot, mail_about("later"));
  chat.model.enqueue(ScriptedReply::saying("Nothing to do."));
  check_inboxes();
  // The first done event must belong to the second mail's thread.
  EXPECT_EQ(driver.next_event("chat://done")["threadId"], next_mail()["threadId"]);
  EXPECT_THAT(mail_titles(), ElementsAre("denied", "later"));
  EXPECT_THAT(host.sent(), IsEmpty());
}

TEST_F(Mail, StaysUnsentAndWithoutAnOutcomeWhenTheProgramQuitsAtTheQuestion) {
  host.deliver(bot, mail_about("open"));
  chat.model.enqueue(ScriptedReply::calling("mail_reply", reply_to(1)));
  check_inboxes();
  // Returns once the question is open, so the program quits while the approval is pending.
  next_question();
  driver.quit();
  // The thread is there but its outcome is empty: quitting counts neither as a cancellation nor as
  // a failure.
  EXPECT_THAT(column("SELECT last_outcome FROM threads WHERE title = 'open'"), ElementsAre(""));
  EXPECT_THAT(host.sent(), IsEmpty());
}

TEST_F(Mail, ComesInTenAtATimeAndOnceEachWhateverItHolds) {
  // The first four mails each strain one thing: bytes that form no mail, a body of three million
  // characters, a huge header, and a subject with encoded control characters, which must be gone
  // from the title.
  host.deliver(bot, "\x01 no mail at all \xff");
  host.deliver(bot, mail_about("large") + std::string(3'000'000, 'x'));
  host.deliver(bot, mail_with_huge_header());
  host.deliver(bot, "Subject: =?utf-8?q?a=09b=0Ac?=\n\n");
  std::vector<std::string> titles{"Incoming email", "large", "padded", "abc"};
  // Adds mails titled "4" to "21", which makes 22 in all.
  while (titles.size() < 22)
    host.deliver(bot, mail_about(titles.emplace_back(std::to_string(titles.size()))));
  // A rule in place of a queue, since the number of missions across the restarts is not fixed
  // here.
  chat.model.answer_by([](const Value&) { return ScriptedReply::saying("Noted."); });

  // Passes of ten take 22 mails as 10, 20 and 22, and a fourth pass must add nothing.
  for (const std::ptrdiff_t count : {10, 20, 22, 22}) {
    check_inboxes();
    driver.next_event("chat://done");
    EXPECT_EQ(mail_titles(), std::vector(titles.begin(), titles.begin() + count));
  }
  EXPECT_THAT(column("SELECT content FROM messages WHERE content LIKE '%Invalid message format%'"),
              SizeIs(1));

  // Only the thread goes. The claim on its UID stays, so the next pass does not bring the mail
  // back, and 21 titles are left.
  must(chat.store->database().execute("DELETE FROM threads WHERE title = '21'"));
  check_inboxes();
  driver.next_event("chat://done");
  EXPECT_THAT(mail_titles(), SizeIs(21));

  // As after the server has renumbered the inbox: the old claims say nothing about its mail.
  must(chat.store->database().execute("UPDATE bot_inbound_mail SET uid_validity = 1"));
  check_inboxes();
  driver.next_event("chat://done");
  // The old claims no longer match, so one more pass takes ten mails again: 21 + 10 = 31.
  EXPECT_THAT(mail_titles(), SizeIs(31));
  EXPECT_FALSE(host.has_seen_mail());
}

TEST_F(Mail, ReachesOneBotWhileAnothersHostHangs) {
  const auto silent = must(os::Listener::on_loopback());
  // Runs before the second bot has a mailbox, so only the first bot's is moved to the silent host.
  must(chat.store->database().execute("UPDATE bot_mailboxes SET mail_host = 'hung.example.com'"));
  const auto other = chat.new_bot("Bea");
  driver.ok("corporate_mail_provision", {{"botId", other}});
  host.deliver(other, mail_about("urgent"));
  driver.options.network.connect_to.push_back({{"hung.example.com", 993}, {"127.0.0.1", silent.port()}});

  check_inboxes();
  // Proves that the first bot's poll is hanging at this moment, so the mail below arrives in spite
  // of it.
  const auto waiting = must(silent.accept(Wait::at_most(patience)));
  next_mail();
  driver.quit();
  // Quitting cuts the hanging connection, which must not be logged as a failed TLS check.
  EXPECT_THAT(driver.log(), Not(HasSubstr("IMAP TLS verification failed")));
}

// A bot's turns with the mail tools, over an inbox that holds one mail without an id, a subject or a date.
// With the last UID claimed, no poll starts a mission in between.
class MailTools : public Mail {
 protected:
  MailTools() {
    // UIDs have 32 bits, so none lies above 4294967295. The claim needs the inbox's current UID
    // validity, as claims under another one are not counted.
    must(chat.store->database().execute("INSERT INTO bot_inbound_mail VALUES (?, ?, 4294967295, NULL)", bot,
                                        uid_validity.as_int()));
    host.deliver(bot, "From: =?utf-8?q?Gr=C3=A2ce?= <grace@example.org>\n\nNo id.");
  }

  // What the fixture's own listing, made while the inbox was still empty, saw and was given.
  const Value empty_listing = last_tool_output();
  // Member initializers run after the base constructor and before this constructor's body, so the
  // latest request is still that of the fixture's listing.
  const Value first_request = chat.model.requests().back();
};

TEST_F(MailTools, ListNothingInAnEmptyInboxAndGiveTheTurnItsAddress) {
  EXPECT_EQ(empty_listing["messages"], Value(Array()));
  EXPECT_THAT(first_request.dump(), HasSubstr(MailHost::address_of(bot)));
}

TEST_F(MailTools, ListAndReadAMailThatHasOnlyASender) {
  // Missing headers come as null and not as empty strings, and the encoded sender's name comes
  // decoded.
  EXPECT_EQ(call("mail_list")["messages"].dump(),
            R"([{"date":null,"from":"Grâce <grace@example.org>","subject":null,"uid":1}])");
  EXPECT_EQ(call("mail_read", {{"uid", 1}, {"uidValidity", uid_validity}})["body"], "No id.");
}

TEST_F(MailTools, RefuseWhatTheyCannotDoSafelyAndSendNothing) {
  // Each row differs from a valid call in one respect. The validity 4294967296 is one above 32
  // bits, and 1 is in range but must not be the inbox's own. UID 2 does not exist, as the inbox
  // holds one mail. "Grace" against "grace" shows that the part before the @ is compared with its
  // case.
  const std::tuple<std::string, Object, std::string> refused[] = {
      {"mail_read", {{"uid", "1"}, {"uidValidity", uid_validity}}, "Invalid message UID"},
      {"mail_read", {{"uid", 1}, {"uidValidity", 4294967296}}, "Invalid UID validity"},
      {"mail_read", {{"uid", 1}, {"uidValidity", 1}}, "Inbox changed. List messages again."},
      {"mail_read", {{"uid", 2}, {"uidValidity", uid_validity}}, "Message unavailable"},
      {"mail_send", draft("Hi", "a@example.org, b@example.org"), "Invalid recipient"},
      {"mail_send", {{"to", grace}, {"subject", "a\nBcc: b@example.org"}, {"body", "Hi"}}, "Invalid subject"},
      {"mail_send", {{"to", grace}, {"subject", std::string(256, 's')}, {"body", "Hi"}}, "Invalid subject"},
      {"mail_send", draft(std::string(32'001, 'x')), "Invalid message body"},
      {"mail_reply", reply_to(1, "Grace@example.org"), "Recipient does not match the original sender"},
      {"mail_reply", reply_to(1), "Original message has no valid Message-ID"}};
  for (const auto& [tool, arguments, error] : refused) EXPECT_EQ(call(tool, arguments)["error"], error);
  EXPECT_THAT(host.sent(), IsEmpty());
}

TEST_F(MailTools, ListTheNewestTwentyWhateverTheirHeaders) {
  // The fixture's mail has UID 1, the fillers get 2 to 21 and the padded one 22. The newest twenty
  // are thus 3 to 22, listed from the oldest on.
  for (int count = 0; count < 20; ++count) host.deliver(bot, mail_about("filler"));
  host.deliver(bot, mail_with_huge_header());
  const auto newest = call("mail_list")["messages"];
  EXPECT_THAT(newest.elements(), SizeIs(20));
  EXPECT_EQ(newest.at(0)["uid"], 3);
  EXPECT_EQ(newest.at(19)["subject"], "padded");
}

TEST_F(Mail, IsSentAtMostOnceAndOnlyToATrustedServer) {
  // In SMTP a line with a single dot ends the mail unless it is escaped, and a line may have at
  // most 998 characters. The body breaks both rules, has a space at a line's end, and must still
  // arrive unchanged.
  const std::string body = "één\n.\n..two \n" + std::string(2000, 'x') + "\n";
  EXPECT_EQ(call("mail_send", draft(body))["status"], "sent");

  // The last entry is the SMTP server's, and the restart makes the program use the new port.
  driver.options.network.connect_to.back().to.port = host.start_untrusted_smtp_server();
  driver.restart();
  EXPECT_EQ(call("mail_send", draft("Lost"))["error"],
            "Delivery uncertain. Verify receipt before taking any further action.");

  // Back to the first SMTP server, where both drafts could now be delivered if they were tried
  // again.
  driver.options = host.driver_options();
  driver.restart();
  // Both drafts are refused in new threads and after restarts, whether the first attempt was sent
  // or uncertain.
  EXPECT_EQ(call("mail_send", draft(body))["error"], already_attempted);
  EXPECT_EQ(call("mail_send", draft("Lost"))["error"], already_attempted);
  // Both SMTP servers are given the same folder for their records, so a single record also shows
  // that "Lost" reached neither.
  ASSERT_THAT(host.sent(), SizeIs(1));
  EXPECT_EQ(host.sent().front()["text"], body);
  // One row for each draft: the refused repeats have added none.
  EXPECT_THAT(column("SELECT state FROM bot_mail_deliveries ORDER BY state"),
              ElementsAre("sent", "uncertain"));
}

TEST_F(Mail, GoesUnaskedFromARoutineToASavedRecipient) {
  // Uses call and not ok, because some of these requests are expected to fail.
  const auto save = [&](const std::string& bot_id, const Array& addresses) {
    return driver.call("corporate_mail_set_recipients", {{"botId", bot_id}, {"addresses", addresses}});
  };
  must(save(bot, {grace, "Zoe@example.org", grace}));
  EXPECT_EQ(error_of(save(bot, {" a@example.org"})), "Enter up to 20 valid email addresses");
  // The same address 21 times is refused, though it would shrink to one: the limit applies before
  // duplicates are dropped.
  EXPECT_EQ(error_of(save(bot, Array(21, grace))), "Enter up to 20 valid email addresses");
  EXPECT_EQ(error_of(save("nobody", {})), "Mailbox unavailable");
  // The refused calls have changed nothing. The repeated address is kept once, and the list is
  // sorted with capitals first.
  EXPECT_EQ(driver.ok("corporate_mail_status", {{"botId", bot}}),
            Value(Object{{"state", "active"},
                         {"address", MailHost::address_of(bot)},
                         {"recipients", Array{"Zoe@example.org", grace}}}));

  // Queued before the routine exists, since its turn may start as soon as it is due.
  chat.model.enqueue(ScriptedReply::calling("mail_send", draft("Report")));
  chat.model.enqueue(ScriptedReply::saying("Sent."));
  const auto routine = must(chat.store->routines().create_routine(
      {.bot_id = bot, .name = "Report", .prompt = "Send it.", .interval_seconds = 3600}));
  must(chat.store->routines().mark_routine_run(routine.id, Timestamp(), Timestamp()));
  // Nothing here answers a question, so if the program asked for approval the turn would not
  // finish and this wait would fail.
  driver.next_event("chat://done");
  EXPECT_THAT(host.sent(), SizeIs(1));
}

TEST(Mailboxes, ComeByThemselvesToNewBotsAndTeams) {
  MailHost host;
  ChatDriver chat(host.driver_options());
  auto& driver = chat.driver;
  // Reads the bots anew at each try, so those that a team brings are included. An empty list would
  // pass at once, so a bot has to exist first.
  const auto all_get_one = [&] {
    return eventually([&] {
      const auto bots = must(chat.store->database().query<std::string>("SELECT id FROM bots"));
      return std::ranges::all_of(bots, [&](const auto& id) {
        return driver.ok("corporate_mail_status", {{"botId", id}})["state"] == "active";
      });
    });
  };
  // Unlike the fixture, this test neither enrolls nor provisions; the program has to do both when
  // a bot is made.
  EXPECT_EQ(driver.ok("corporate_mail_configured"), false);

  // The first enrolls the installation.
  for (const auto* name : {"Ada", "Bea"}) {
    driver.ok(
        "chat_bot_create",
        {{"name", name}, {"model", ""}, {"role", "Assistant"}, {"duties", "Help"}, {"boundaries", "None"}});
    EXPECT_TRUE(all_get_one());
  }
  EXPECT_EQ(driver.ok("corporate_mail_configured"), true);
  driver.ok("team_install", {{"id", "sales"}});
  EXPECT_TRUE(all_get_one());
}

// A mail that carries a server's token: the question names the value by its variable, and shows no value.
TEST_F(Mail, TheQuestionForAMailThatCarriesAServersTokenNamesIt) {
  const std::string token = "github_pat_11Mail7Question3Token9Zx";
  driver.ok("chat_mcp_connect", {{"id", "github"},
                                 {"command", "/nowhere"},
                                 {"args", Array{}},
                                 {"env", Object{{"GITHUB_PERSONAL_ACCESS_TOKEN", token}}},
                                 {"url", ""},
                                 {"headers", Object()}});
  chat.model.enqueue(
      ScriptedReply::calling("mail_send", draft("The token is " + token + ", mode service_account.")));
  chat.model.enqueue(ScriptedReply::saying("Done."));
  const auto thread = chat.new_thread(bot);
  chat.send(thread, "Go on.");
  // Compares the beginning only, as the question may go on after this sentence, which
  // next_question would not match.
  const auto question = driver.next_event("chat://activity", [](const Value& line) {
    return line["content"].string_or().starts_with("Allow this email?");
  });
  const auto shown = question.dump();
  EXPECT_THAT(shown, HasSubstr("GITHUB_PERSONAL_ACCESS_TOKEN")) << shown;
  EXPECT_THAT(shown, HasSubstr("service_account")) << shown;
  EXPECT_THAT(shown, Not(HasSubstr(token)));
  const auto request = parse_json(question["payload"].string_or())["requestId"];
  // Denying ends the turn with an error event, so the mail with the token does not go out.
  driver.ok("chat_decide", {{"taskId", request}, {"approved", false}});
  chat.next_event("chat://error", thread);
}

}  // namespace
}  // namespace tavix::test
