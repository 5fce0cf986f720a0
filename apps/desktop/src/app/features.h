// One function for each feature, in a file of its own: it makes the feature's objects, plugs them into the
// interfaces of the layers below, and registers its commands and its start and quit actions.
#pragma once

#include <tavix/base/result.h>

namespace tavix::app {

class Assembly;

Result<> add_chat_store(Assembly& assembly);
void add_integrations(Assembly& assembly);
void add_updates(Assembly& assembly);
void add_agent_bridge(Assembly& assembly);
void add_chat(Assembly& assembly);
void add_agent_runs(Assembly& assembly);
void add_suggestions(Assembly& assembly);
Result<> add_announcements(Assembly& assembly);
void add_computers(Assembly& assembly);
void add_coordination(Assembly& assembly);
void add_chat_commands(Assembly& assembly);
void add_chatgpt(Assembly& assembly);
void add_mobile(Assembly& assembly);
void add_corporate_mail(Assembly& assembly);
void add_system(Assembly& assembly);
void add_official_agents(Assembly& assembly);
void add_voice(Assembly& assembly);
void add_teams(Assembly& assembly);

}  // namespace tavix::app
