#include "app/assembly.h"
#include "app/features.h"
#include "chat/running_threads.h"
#include "corporate_mail/provisioner.h"
#include "teams/commands.h"

namespace tavix::app {

void add_teams(Assembly& assembly) {
  auto& store = assembly.get<ChatStore>();
  auto& mailboxes = assembly.get<corporate_mail::Provisioner>();
  teams::add_team_commands(assembly.commands, store, assembly.get<chat::RunningThreads>(),
                           [&mailboxes] { mailboxes.start_missing_mailboxes(); });
  teams::add_company_commands(assembly.commands, store);
}

}  // namespace tavix::app
