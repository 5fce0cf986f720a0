#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

struct Plugin {
  std::string id;
  std::string name;
  std::string path;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &Plugin::id,      //
                                              "name", &Plugin::name,  //
                                              "path", &Plugin::path,  //
                                              "createdAt", &Plugin::created_at);
};

class PluginStore : public StorePart {
 public:
  using StorePart::StorePart;

  // Oldest first.
  Result<std::vector<Plugin>> list_plugins();
  // Saves the folder's skills and MCP servers under the plugin's id, all or nothing. Installing again
  // replaces the skills, updates the servers and keeps those that the folder no longer lists.
  Result<Plugin> install_plugin(std::string_view folder);
  // Gives the ids of the servers that went with it. An unknown id is no error.
  Result<std::vector<std::string>> remove_plugin(std::string_view id);
  // Reads every plugin's skills from its folder again. A plugin for which that fails keeps those it has.
  Result<> sync_plugin_skills();
};

}  // namespace tavix
