#include "chat_store/plugins.h"

#include <tavix/sql/database.h>

#include "chat_store/plugin_bundle.h"
#include "chat_store/skills.h"

namespace tavix {

PluginStore ChatStore::plugins() {
  return PluginStore(*this);
}

Result<std::vector<Plugin>> PluginStore::list_plugins() {
  return database().query<Plugin>("SELECT id, name, path, created_at FROM plugins ORDER BY created_at");
}

Result<> PluginStore::sync_plugin_skills() {
  for (const auto& plugin : TRY(list_plugins())) {
    const auto bundle = load_plugin_bundle(plugin.path);
    if (bundle) store_.skills().replace_plugin_skills(plugin.id, bundle->skills).ignore();
  }
  return {};
}

}  // namespace tavix
