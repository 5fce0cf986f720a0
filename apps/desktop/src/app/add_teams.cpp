#include "app/assembly.h"
#include "app/features.h"
#include "teams/commands.h"

namespace tavix::app {

void add_teams(Assembly& assembly) {
  auto& store = assembly.get<ChatStore>();
  teams::add_team_commands(assembly.commands, store);
  teams::add_company_commands(assembly.commands, store);
}

}  // namespace tavix::app
