/*
 * Makes the inbox poll over the chat store, the turns and the update gate, and sees to it that
 * polling and mailbox provisioning are started together. Both are started later, when the assembly
 * runs its start actions.
 */
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/turns.h"
#include "corporate_mail/inbox/inbox_poll.h"
#include "corporate_mail/provisioner.h"
#include "updates/update_gate.h"

namespace tavix::app {

void add_mail_inbox(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                    const MailParts& mail, const ChatParts& chat) {
  using namespace corporate_mail;
  auto& poll = assembly.make<InboxPoll>(InboxServices{.store = store,
                                                      .vault = MailVault(*assembly.credentials),
                                                      .network = assembly.http.options(),
                                                      .turns = chat.turns,
                                                      .running = chat.running,
                                                      .gate = gate,
                                                      .events = assembly.events,
                                                      .workers = assembly.workers});
  // One action holds both starts, which fixes their order: the provisioning loop first, then the
  // poll. The provisioner is bound out of `mail` because that struct is only borrowed for this
  // call, while the action runs after it has returned.
  assembly.on_start(StartStep::Mail, [&provisioner = mail.provisioner, &poll] {
    provisioner.start_provisioning_loop();
    poll.start();
  });
}

}  // namespace tavix::app
