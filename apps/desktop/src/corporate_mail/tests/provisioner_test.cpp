/*
 * Runs the provisioner against a local HTTPS server that stands in for the service, with a real
 * store and a credential file. Tests set a reply for each path, call a new Provisioner, and then
 * look at the error, the stored state, the keyring and the requests that the server saw. Replies
 * stay in force until they are replaced, so a test can move the exchange forward one step at a
 * time.
 */
#include "corporate_mail/provisioner.h"

#include <tavix/base/mutex.h>
#include <tavix/testing/http_server.h>

#include "chat_store/testing/store_fixture.h"
#include "corporate_mail/mail_store.h"
#include "corporate_mail/provisioning_client.h"

namespace tavix::corporate_mail {
namespace {

using test::error_of;
using test::must;

constexpr const char* origin = "https://service.example.com/";

TEST(ProvisioningOrigin, IsABareHttpsOrigin) {
  // Scheme and host are lowered and the default port is dropped, while 8443 stays. One service
  // thus has one spelling, which matters because the origin is also the key of the credential in
  // the keyring.
  EXPECT_EQ(must(parse_provisioning_origin("HTTPS://Service.Example.com:443")), origin);
  EXPECT_EQ(must(parse_provisioning_origin("https://a.example:8443/")), "https://a.example:8443/");
  EXPECT_EQ(error_of(parse_provisioning_origin("a.example")), "Invalid provisioning URL");
  for (const auto* text : {"http://a.example", "https://a.example/x", "https://a.example/?q",
                           "https://a.example/#f", "https://me@a.example"}) {
    EXPECT_EQ(error_of(parse_provisioning_origin(text)),
              "Enter the HTTPS origin of the corporate provisioner")
        << text;
  }
}

class Provisioning : public test::StoreFixture {
 protected:
  // Status 0 drops the connection.
  struct Answer {
    int status = 0;
    std::string body = {};
  };

  void answer(const std::string& path, Answer with) {
    const MutexLock lock(mutex_);
    answers_[path] = std::move(with);
  }

  // Each call builds a new object, so whatever lasts from one attempt to the next must come from
  // the store or the keyring.
  Provisioner provisioner(ProvisioningSettings settings = {origin, "example.com"}) {
    return {std::move(settings), *store, MailVault(*credentials), http, workers};
  }

 private:
  void serve(const test::ServedRequest& request, test::Responder& responder) {
    const MutexLock lock(mutex_);
    // A path without a reply gets a default Answer here, whose status 0 drops the connection. The
    // Location header goes out with each reply, to show whether the client follows a redirect.
    const auto& [status, body] = answers_[request.target];
    if (status != 0) responder.send(status, body, {{"Location", "/elsewhere"}});
  }

  // Members are destroyed in reverse order. The lock, the replies and the certificate come before
  // `service`, whose handler uses them, and `http` comes after it because it needs its port.
  Mutex mutex_;
  std::map<std::string, Answer> answers_ GUARDED_BY(mutex_);
  const test::Certificate certificate_{{"service.example.com"}};

 protected:
  const test::HttpServer service{[this](const auto& request, auto& responder) { serve(request, responder); },
                                 &certificate_};
  // Port 993 leads to a server with the wrong name.
  const net::HttpClient http{{certificate_.file(),
                              {service.standing_in_for("service.example.com"),
                               {{"imap.example.com", 993}, {"127.0.0.1", service.port()}}}}};
  Workers workers;
  MailStore mail{*store};
  const Bot bot = must(store->bots().create_bot({.name = "Ada", .setup = {.role = "Assistant"}}));
};

TEST_F(Provisioning, TouchesNothingWithoutItsSettingsOrItsKeyring) {
  for (const auto& settings : {ProvisioningSettings{"", "example.com"}, ProvisioningSettings{origin, ""}}) {
    EXPECT_EQ(error_of(provisioner(settings).enroll_corporate_mail()), "Invalid provisioning URL");
    provisioner(settings).provision_missing_mailboxes();
  }
  // Before enrollment this succeeds without creating a password, as the absent credential file
  // shows.
  must(provisioner().provision_mailbox(bot));
  EXPECT_FALSE(std::filesystem::exists(credential_file));

  test::write_file(credential_file, "locked");
  EXPECT_EQ(error_of(provisioner().enroll_corporate_mail()), "Credential vault unavailable");
  // Counts from the start of the test: neither the empty settings nor the locked keyring let a
  // connection through.
  EXPECT_EQ(service.connection_count(), 0);
  EXPECT_EQ(must(mail.mailbox_status(bot.id)).state, MailboxState::Unavailable);
}

TEST_F(Provisioning, EnrollsOnceAndWithOneCredentialHoweverOftenItFails) {
  // Each step changes one reply and keeps the earlier ones, so the exchange gets further down the
  // list. The 302 is not a 204, so enroll() goes on to ask for a code, finds no reply set there
  // and reports the activation error. Had the redirect been followed, the dropped connection at
  // /elsewhere would have given the first error again.
  const std::tuple<std::string, Answer, std::string> steps[] = {
      {"/enrollment-status", {}, "Enrollment connection unavailable"},
      {"/enrollment-status", {302}, "Email activation unavailable"},
      {"/enrollment-code", {403, R"({"code":"c"})"}, "Email activation unavailable"},
      {"/enrollment-code", {204}, "Invalid enrollment response"},
      {"/enrollment-code", {200, R"({"code":7})"}, "Invalid enrollment response"},
      {"/enrollment-code", {200, R"({"code":"c"})"}, "Enrollment connection unavailable"},
      {"/enroll", {200}, "Enrollment code was rejected"}};
  for (const auto& [path, reply, error] : steps) {
    answer(path, reply);
    EXPECT_EQ(error_of(provisioner().enroll_corporate_mail()), error) << path << ' ' << reply.status;
    // The origin is recorded only once enrollment has succeeded, so a failed attempt leaves the
    // next one free to try.
    EXPECT_EQ(must(mail.enrolled_origin()), std::nullopt);
  }
  answer("/enroll", {204});
  must(provisioner().enroll_corporate_mail());
  EXPECT_EQ(must(mail.enrolled_origin()), origin);

  const auto requests = service.requests();
  const auto credential = must(credentials->read("tavix corporate mail", origin)).value();
  // The first request came from the first failed attempt and the last from the success. Both carry
  // the credential in the keyring, so no attempt replaced it.
  EXPECT_EQ(requests.front().header("authorization"), "Bearer " + credential);
  EXPECT_EQ(requests.back().body, R"({"code":"c","token":")" + credential + "\"}");
  must(provisioner().enroll_corporate_mail());
  // A repeated call is settled by the recorded origin and adds no request.
  EXPECT_EQ(service.requests().size(), requests.size());
}

TEST_F(Provisioning, AcceptsNoMailboxThatItCannotCheck) {
  const auto offering = [](const char* address, const char* host) {
    // Doubled braces are how fmt writes a single one; only the two "{}" are filled in.
    return Answer{200,
                  fmt::format(R"({{"result":{{"structuredContent":{{"address":"{}","mailHost":"{}"}}}}}})",
                              address, host)};
  };
  // A 204 here says that the credential is known already, so enrolling takes just this one
  // request.
  answer("/enrollment-status", {204});
  must(provisioner().enroll_corporate_mail());

  // The cases fail one check later each time. The last offer passes all of ensure_mailbox() and
  // fails only when the mail host itself is tried.
  const std::pair<Answer, std::string> cases[] = {
      {{500}, "Mailbox provisioning unavailable"},
      {{200, "data: {}\n\n"}, "Invalid provisioning response"},
      {{200, R"({"error":{"code":-1}})"}, "Invalid corporate address"},
      {offering("ada@notexample.com", "imap.example.com"), "Invalid corporate address domain"},
      {offering("ada@example.com", "localhost"), "Invalid corporate mail host"},
      {offering("ada@example.com", "imap.example.com"), "IMAP TLS verification failed"}};
  for (const auto& [reply, error] : cases) {
    answer("/mcp", reply);
    EXPECT_EQ(error_of(provisioner().provision_mailbox(bot)), error);
    EXPECT_THAT(must(mail.mailbox_status(bot.id)),
                testing::FieldsAre(MailboxState::Failed, std::nullopt, testing::IsEmpty()));
  }

  // Every attempt asked for the same mailbox, with the password that the keyring holds.
  const auto requests = service.requests();
  // Request 0 was the enrollment status, so request 1 is the first attempt at a mailbox.
  EXPECT_EQ(requests.at(1).body, requests.back().body);
  const auto password = must(credentials->read("tavix corporate mail", bot.id));
  EXPECT_EQ(
      test::parse_json(requests.back().body)["params"]["arguments"],
      json::Value(json::Object{
          {"botId", bot.id}, {"fullName", bot.professional_profile->full_name}, {"password", password}}));
}

}  // namespace
}  // namespace tavix::corporate_mail
