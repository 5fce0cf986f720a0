#include "corporate_mail/mail_vault.h"

#include <tavix/os/credential_store.h>

#include "chat_store/testing/store_fixture.h"

namespace tavix::corporate_mail {
namespace {

using MailVaultTest = test::StoreFixture;

// A mailbox's password is learned as a password, in whatever form the keyring holds it: an app password, a
// passphrase, or one that only looks like a path.
TEST_F(MailVaultTest, LearnsAMailboxPasswordInTheFormsThatPeopleUse) {
  const std::pair<std::string, std::string> mailboxes[] = {
      {"bot-1", "qwhxkzmtpfjrlbve"}, {"bot-2", "correct-horse-battery-staple"}, {"bot-3", "/Tr0ub4dor&3x"}};
  for (const auto& [bot, password] : mailboxes)
    ASSERT_TRUE(credentials->write("tavix corporate mail", bot, password).has_value());
  MailVault(*credentials, &known).learn_mailbox_passwords({"bot-1", "bot-2", "bot-3"});
  EXPECT_EQ(known.conceal("qwhxkzmtpfjrlbve, correct-horse-battery-staple, /Tr0ub4dor&3x"), "***, ***, ***");
  // Loaded for its mailbox, it is named by the mailbox's address.
  ASSERT_TRUE(MailVault(*credentials, &known)
                  .load_mailbox_password("bot-2", {"ada@example.com", "mail.example.com"}));
  EXPECT_EQ(known.label_of("correct-horse-battery-staple"), "the password of the mailbox ada@example.com");
}

// Learning never asks to unlock the keyring: a locked password is left for later, and said to be; a missing
// one is not.
TEST_F(MailVaultTest, LearnsNoPasswordThatTheKeyringGivesOnlyAfterAPrompt) {
  test::write_file(credential_file, R"({"tavix corporate mail":{"bot-1":{"locked":"qwhxkzmtpfjrlbve"}}})");
  const MailVault vault(*credentials, &known);
  EXPECT_FALSE(vault.learn_mailbox_passwords({"bot-1", "bot-2"}));
  EXPECT_EQ(known.conceal("qwhxkzmtpfjrlbve"), "qwhxkzmtpfjrlbve");
  EXPECT_FALSE(std::filesystem::exists(folder / "credentials.json.unlocks"));

  test::write_file(credential_file, R"({"tavix corporate mail":{"bot-1":"qwhxkzmtpfjrlbve"}})");
  EXPECT_TRUE(vault.learn_mailbox_passwords({"bot-1", "bot-2"}));
  EXPECT_EQ(known.conceal("qwhxkzmtpfjrlbve"), "***");
}

}  // namespace
}  // namespace tavix::corporate_mail
