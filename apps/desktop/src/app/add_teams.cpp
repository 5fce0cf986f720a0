/*
 * Registers the team and company commands, and gives the team commands a way to start missing
 * mailboxes.
 */
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/running_threads.h"
#include "corporate_mail/provisioner.h"
#include "teams/commands.h"

namespace tavix::app {

void add_teams(Assembly& assembly, ChatStore& store, const MailParts& mail, chat::RunningThreads& running) {
  auto& mailboxes = mail.provisioner;
  // The callback captures the provisioner itself, not `mail`, which is only borrowed for this
  // call.
  teams::add_team_commands(assembly.commands, store, running,
                           [&mailboxes] { mailboxes.start_missing_mailboxes(); });
  teams::add_company_commands(assembly.commands, store);
}

}  // namespace tavix::app
