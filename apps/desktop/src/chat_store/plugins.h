#pragma once

#include <string>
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
  // Reads every plugin's skills from its folder again. A plugin for which that fails keeps those it has.
  Result<> sync_plugin_skills();
};

}  // namespace tavix
