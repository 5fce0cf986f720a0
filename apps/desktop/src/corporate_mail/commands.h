#pragma once

#include "corporate_mail/provisioner.h"

namespace tavix::ipc {
class CommandTable;
}

namespace tavix::corporate_mail {

// corporate_mail_configured, _enroll, _provision, _status and _set_recipients
void add_mail_commands(ipc::CommandTable& table, ChatStore& store, Provisioner& provisioner);

}  // namespace tavix::corporate_mail
