/*
 * Checks address validation, the parsing of incoming mail and the composing of outgoing mail,
 * mostly with hostile or odd input. Most parsing tests go through parsed(), which fixes the line
 * ends and the message's UID; those that need exact bytes or an expected failure call
 * parse_mail_message() directly.
 */
#include "corporate_mail/mime.h"

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/testing/testing.h>

#include "corporate_mail/addresses.h"

namespace tavix::corporate_mail {
namespace {

using test::error_of;
using test::must;

// Test messages are written with "\n" and get their CRLF here, so a "\r\n" in the input would come
// out with a doubled CR. UID 7 and validity 3 turn up again in the expected summary.
ParsedMail parsed(const std::string& message) {
  return must(parse_mail_message(text::replace_all(message, "\n", "\r\n"), {.uid_validity = 3, .uid = 7}));
}

// Counts pieces, not bytes: 2000 times "é" is 4000 bytes of UTF-8.
std::string repeated(std::string_view piece, int count) {
  return text::join(std::vector(static_cast<std::size_t>(count), piece), "");
}

TEST(Addresses, AreOnlyThePlainForms) {
  for (const std::string& good :
       {std::string("Ada.l+x_y-1@mail-1.Example.com"), repeated("a", 64) + "@a.b"}) {
    EXPECT_TRUE(valid_mail_address(good)) << good;
  }
  // The long ones are each one over a limit: 65 characters before the "@", a label of 64, and a
  // domain of 126 * 2 + 2 = 254.
  const std::string bad_ones[] = {"",
                                  "@a.b",
                                  "a@localhost",
                                  "a@.a.b",
                                  "a@a.b.",
                                  "a@a..b",
                                  "a@-a.b",
                                  "a@a-.b",
                                  "a@b@c.d",
                                  " a@a.b",
                                  "a@a.b\r\n",
                                  "\"a\"@a.b",
                                  "é@a.b",
                                  repeated("a", 65) + "@a.b",
                                  "a@" + repeated("a", 64) + ".b",
                                  "a@" + repeated("a.", 126) + "bc"};
  for (const auto& bad : bad_ones) EXPECT_FALSE(valid_mail_address(bad)) << bad;
}

TEST(IncomingMail, IsAnsweredOnlyAtTheOneRealSender) {
  const std::pair<std::string, std::string> cases[] = {
      {"Grace Hopper\n <Grace@Example.com>", "Grace@Example.com"},
      {"grace@xn--bcher-kva.example", "grace@xn--bcher-kva.example"},
      {"=?utf-8?q?Hopper=2C_Grace?= <grace@example.com>", "grace@example.com"},
      {"=?utf-8?q?=3Cboss=40example=2Ecom=3E_=28?= <mallory@example.net>", "mallory@example.net"},
      {"=?utf-8?b?Ym9zc0BleGFtcGxlLmNvbQ==?=", ""},
      {"a@example.com, b@example.com", ""},
      {"team: a@example.com;", ""},
      {"root@localhost", ""},
      {"", ""}};
  for (const auto& [from, sender] : cases) {
    EXPECT_EQ(parsed("From: " + from + "\nSubject: Hi\n\nHello").reply_to, sender) << from;
  }
}

TEST(IncomingMail, IsSummarisedWithItsHeadersAndBodyDecoded) {
  const auto mail = parsed(
      "From: =?iso-8859-1?q?Ren=E9?= <rene@example.com>\nSubject: =?utf-8?b?w4l0w6k=?=\nSubject: second\n"
      "Message-ID: <1@example.com>\nAuto-Submitted: auto-replied\n"
      "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\ncaf=E9");
  // The first of two Subject headers wins, and the Latin-1 byte E9 comes out as "é" in UTF-8 in
  // both the name and the body.
  EXPECT_EQ(mail.summary.dump(),
            R"({"autoSubmitted":"auto-replied","body":"café","from":"René <rene@example.com>",)"
            R"("replyTo":"rene@example.com","subject":"Été","uid":7,"uidValidity":3})");
  EXPECT_EQ(mail.message_id, "<1@example.com>");

  for (const std::string id : {"<plain>", "<a b@c>", "a@b", "<a@b> <c@d>"}) {
    EXPECT_EQ(parsed("Message-ID: " + id + "\n\n").message_id, std::nullopt) << id;
  }
}

TEST(IncomingMail, ShowsTheFirstInlineTextAndPrefersItPlain) {
  // Each part brings its own headers. One that starts with a line break, such as "\nplain", has
  // none and counts as plain text.
  const auto body_of = [](std::initializer_list<std::string> parts) {
    std::string message = "Content-Type: multipart/mixed; boundary=b\n";
    for (const auto& part : parts) message += "\n--b\n" + part;
    return parsed(message + "\n--b--\n").summary["body"].string_or("?");
  };
  const std::string html = "Content-Type: text/html\n\n<p>rich</p>";
  const std::string attached =
      "Content-Disposition: attachment\nContent-Type: multipart/mixed; boundary=c\n\n--c\n\nhidden\n--c--";
  // Plain text wins although the HTML comes first, and the later plain part is not appended.
  EXPECT_EQ(body_of({html, "\nplain", "\nlater"}), "plain");
  // The attachment is itself a multipart, and the text nested in it must stay out as well.
  EXPECT_EQ(body_of({attached, html}), "<p>rich</p>");
  EXPECT_EQ(body_of({attached}), "");
  // The limit counts characters: 18,000 of them are 36,000 bytes here.
  EXPECT_EQ(body_of({"\n" + repeated("é", 20'000)}), repeated("é", 18'000));
}

// The body is cut outside every known secret, so that the one that the cut would split is concealed whole.
TEST(IncomingMail, CutsItsBodyOutsideEverySecret) {
  KnownSecrets secrets;
  secrets.learn("mailbox-password-0123");
  const auto message = "Subject: s\r\n\r\n" + repeated("x", 17'990) + "mailbox-password-0123 and more";
  // The 21-character password starts after 17,990 others, so a cut at 18,000 would leave its first
  // ten, which conceal() could not recognise as the secret. The body runs on to the password's end
  // instead.
  const auto mail = must(parse_mail_message(message, {}, &secrets));
  EXPECT_EQ(secrets.conceal(mail.summary["body"].string_or()), repeated("x", 17'990) + "***");
  EXPECT_EQ(must(parse_mail_message(message, {})).summary["body"].string_or().size(), 18'000);
}

TEST(IncomingMail, CannotCrashOrStallTheParser) {
  // Each "a:" opens an address group inside the last, 60,000 deep, which would exhaust the stack
  // of a parser that recursed freely. The variants reach the address parser by a space before the
  // colon, a folded line and an embedded message.
  const auto groups = repeated("a:", 60'000);
  for (const auto& message : {"To: " + repeated("a,", 60'000) + "\r\n\r\n", "From: " + groups + "\r\n\r\n",
                              "To :\r\n " + groups + "\r\n\r\n",
                              "Content-Type: message/rfc822\r\n\r\ncc: " + groups + "\r\n\r\n"}) {
    EXPECT_EQ(error_of(parse_mail_message(message, {})), "Invalid message format");
  }
  std::string nested;
  for (int level = 0; level < 2500; ++level) {
    // No level is ever closed, and each has its own number as boundary. Unlike the address lists
    // above, such nesting has to be accepted.
    nested += fmt::format("Content-Type: multipart/mixed; boundary={0}\r\n\r\n--{0}\r\n", level);
  }
  EXPECT_TRUE(parse_mail_message(nested, {}));
  EXPECT_TRUE(parse_mail_message(repeated("Content-Type: message/rfc822\r\n\r\n", 4000), {}));
}

TEST(OutgoingMail, LetsNoTextAddAHeaderOrEndALineHalfway) {
  const auto message = must(compose_mail({.sender_name = "Ada\r\nBcc: a@example.net",
                                          .sender = "ada@example.com",
                                          .recipient = "grace@example.com",
                                          .subject = "Hi\nBcc: b@example.net",
                                          .body = "one\r.\rtwo\n" + repeated("é", 2000)},
                                         Timestamp()));
  for (const auto line : text::split(message, "\r\n")) {
    // The split takes out each CRLF, so a CR or LF still within a line is a stray one. The 4000
    // bytes of "é" have no break of their own and must be wrapped to meet the length limit.
    EXPECT_FALSE(line.starts_with("Bcc") || line.contains('\r') || line.contains('\n')) << line;
    EXPECT_LE(line.size(), 100);
  }
}

}  // namespace
}  // namespace tavix::corporate_mail
