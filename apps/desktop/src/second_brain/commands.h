/*
 * Declares how the command for opening a team's folder is registered; its handler keeps references
 * to these arguments.
 */
#pragma once

#include "chat_store/chat_store.h"
#include "desktop/desktop.h"
#include "ipc/command_table.h"
#include "second_brain/second_brain.h"

namespace tavix {

void add_second_brain_commands(ipc::CommandTable& table, const SecondBrain& second_brain, ChatStore& chat,
                               desktop::Opener& opener);

}  // namespace tavix
