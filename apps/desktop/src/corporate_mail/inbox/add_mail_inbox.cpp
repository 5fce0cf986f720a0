/*
 * Builds the inbox poll inside the assembly and puts off its first pass until the assembly's mail
 * start step, where the provisioning loop is started just before it.
 */
#include "corporate_mail/inbox/add_mail_inbox.h"

#include "assembly/assembly.h"
#include "corporate_mail/inbox/inbox_poll.h"
#include "corporate_mail/provisioner.h"

namespace tavix::corporate_mail {

// assembly.credentials and assembly.secrets are dereferenced here, so both must be set by now.
void add_mail_inbox(Assembly& assembly, const InboxParts& parts) {
  auto& provisioner = parts.provisioner;
  auto& poll = assembly.make<InboxPoll>(
      InboxServices{.store = parts.store,
                    .vault = MailVault(*assembly.credentials, assembly.secrets.get()),
                    .network = assembly.http.options(),
                    .turns = parts.turns,
                    .running = parts.running,
                    .gate = parts.gate,
                    .events = assembly.events,
                    .workers = assembly.workers,
                    .secrets = *assembly.secrets});
  assembly.on_start(StartStep::Mail, [&provisioner, &poll] {
    provisioner.start_provisioning_loop();
    poll.start();
  });
}

}  // namespace tavix::corporate_mail
