/*
 * Runs an IMAP session over TLS: connect, greeting, login, opening the inbox, then searches and
 * fetches. Each command goes through run, which writes it under a fresh tag and has reader_
 * collect the answer up to that tag, pulling bytes through receive. Commands go one at a time,
 * each answer being read before the next is sent. Failures are replaced by fixed texts on the way
 * out.
 */
#include "corporate_mail/imap_session.h"

#include <algorithm>

namespace tavix::corporate_mail {
namespace {

constexpr std::uint16_t imaps_port = 993;
// Bounds the connecting, the writing of a command and each single wait for bytes, not an answer as
// a whole.
constexpr auto step_limit = 10s;
// For a server that keeps talking and never comes to an end.
constexpr auto answer_limit = 120s;

Error describe(const ErrorOf<net::TlsFailure>& error) {
  switch (error.kind()) {
    case net::TlsFailure::Resolve: return Error("Could not resolve IMAP host");
    case net::TlsFailure::Connect: return Error("IMAP connection unavailable");
    case net::TlsFailure::Setup: return Error("IMAP TLS unavailable");
    case net::TlsFailure::Handshake: break;
  }
  return Error("IMAP TLS verification failed");
}

Result<std::string> quoted_string(std::string_view value) {
  std::string text = "\"";
  for (const char byte : value) {
    // A line break in an address or password would end the command and begin another. Bytes
    // outside ASCII are refused too, whether char is signed (below ' ') or not (above '~').
    if (byte < ' ' || byte > '~') return fail("the value cannot be quoted");
    if (byte == '"' || byte == '\\') text += '\\';
    text += byte;
  }
  return text + '"';
}

}  // namespace

Result<ImapSession> ImapSession::open_inbox_session(const MailboxAccount& account,
                                                    const net::NetworkOptions& network,
                                                    std::stop_token stop) {
  auto stream = TRY(net::TlsStream::connect({account.mail_host, imaps_port}, network, step_limit, stop)
                        .map_error(describe));
  // The token is moved only now, since connect above still needed it.
  ImapSession session(std::move(stream), std::move(stop));
  TRY(session.read_greeting().or_fail("IMAP greeting unavailable"));
  TRY(session.log_in(account).or_fail("IMAP authentication failed"));
  session.status_ = inbox_status_in(TRY(session.run("EXAMINE \"INBOX\"").or_fail("Inbox unavailable")));
  return session;
}

// With start 43 and 42 as the newest UID, the server answers 42, which is dropped, and the result
// is empty.
Result<std::vector<std::uint32_t>> ImapSession::uids_from(std::uint32_t start) {
  const auto answer = TRY(run(fmt::format("UID SEARCH UID {}:*", start)).or_fail("Could not check inbox"));
  auto uids = search_results_in(answer);
  // The range always takes in the newest message, even one below its start.
  std::erase_if(uids, [&](std::uint32_t uid) { return uid < start; });
  std::ranges::sort(uids);
  return uids;
}

Result<std::optional<std::string>> ImapSession::fetch_mail_message(std::uint32_t uid) {
  // PEEK leaves the seen flag alone, and <0.131072> asks for the first 131,072 bytes at most.
  const auto command = fmt::format("UID FETCH {} (UID BODY.PEEK[]<0.{}>)", uid, max_message_size);
  const auto answer = TRY(run(command).or_fail("Could not read message"));
  for (auto& section : fetched_sections_in(answer)) {
    // The server may mention other messages in the same answer, so the UID is compared. No match
    // is a normal result, not an error.
    if (section.uid == uid) return std::move(section.bytes);
  }
  return std::nullopt;
}

Result<std::vector<FetchedSection>> ImapSession::fetch_headers(std::uint32_t first, std::uint32_t last) {
  // FETCH without the UID prefix takes positions. The UID is asked for as an item because
  // fetched_sections_in drops responses without one.
  const auto command = fmt::format("FETCH {}:{} (UID BODY.PEEK[HEADER])", first, last);
  return fetched_sections_in(TRY(run(command).or_fail("Could not list inbox")));
}

void ImapSession::log_out() {
  // The session ends either way: closing the connection ends it for a server that does not answer.
  run("LOGOUT").ignore();
}

Result<> ImapSession::read_greeting() {
  const auto whole_answer = Wait::at_most(answer_limit);
  return reader_.read_greeting([&] { return receive(whole_answer); });
}

Result<> ImapSession::log_in(const MailboxAccount& account) {
  // Both values are quoted before anything is sent, so one that cannot be quoted fails the login
  // without a command.
  const auto user = TRY(quoted_string(account.address));
  const auto password = TRY(quoted_string(account.password));
  TRY(run(fmt::format("LOGIN {} {}", user, password)));
  return {};
}

Result<std::vector<ImapResponse>> ImapSession::run(std::string_view command) {
  // The first tag is "a1". A new tag for each command keeps an earlier reply from ending this
  // answer.
  const auto tag = fmt::format("a{}", ++commands_sent_);
  TRY(stream_.write_all(fmt::format("{} {}\r\n", tag, command), Wait::at_most(step_limit, stop_)));
  // One deadline shared by all reads of this answer, starting once the command is written.
  const auto whole_answer = Wait::at_most(answer_limit);
  return reader_.read_answer(tag, [&] { return receive(whole_answer); });
}

Result<std::string> ImapSession::receive(const Wait& whole_answer) {
  // Checked between reads, so a read begun just before the deadline may still use its own ten
  // seconds.
  if (whole_answer.expired()) return fail("the answer took too long");
  return stream_.read_some(Wait::at_most(step_limit, stop_));
}

}  // namespace tavix::corporate_mail
