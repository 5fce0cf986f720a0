#pragma once

namespace tavix {
class Assembly;
class ChatStore;
}  // namespace tavix

namespace tavix::chat {
class RunningThreads;
class Turns;
}  // namespace tavix::chat

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::corporate_mail {

class Provisioner;

struct InboxParts {
  ChatStore& store;
  Provisioner& provisioner;
  chat::Turns& turns;
  const chat::RunningThreads& running;
  const updates::UpdateGate& gate;
};

// The poll that turns new mail into missions. It starts with the mailbox provisioning loop.
void add_mail_inbox(Assembly& assembly, const InboxParts& parts);

}  // namespace tavix::corporate_mail
