/*
 * Declares the function that adds the ChatGPT connection commands to a command table.
 */
#pragma once

#include <string>

#include "desktop/desktop.h"

namespace tavix::ipc {
class CommandTable;
}

namespace tavix::chatgpt {

class Connections;

void add_chatgpt_commands(ipc::CommandTable& table, Connections& connections, desktop::Opener& opener,
                          const std::string& usage_page);

}  // namespace tavix::chatgpt
