#include "chat_store/plugins.h"

#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/sql/database.h>

#include "chat_store/mcp_servers.h"
#include "chat_store/plugin_bundle.h"
#include "chat_store/skills.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};

Result<std::vector<SealedMcpServer>> seal_servers(McpServerStore store, const PluginManifest& manifest) {
  std::vector<SealedMcpServer> sealed;
  for (const auto& server : manifest.mcp) {
    const McpServerConfig config{.id = server.id,
                                 .command = server.command,
                                 .args = server.args,
                                 .env = server.env,
                                 .plugin_id = manifest.id};
    sealed.push_back(TRY(store.seal(config)));
  }
  return sealed;
}

Result<> check_server_ids(sql::Executor& transaction, const PluginManifest& manifest) {
  for (const auto& server : manifest.mcp) {
    const bool taken = TRY(transaction.query_one<bool>(
        "SELECT EXISTS (SELECT 1 FROM mcp_servers WHERE id = ? AND plugin_id IS NOT ?)", server.id,
        manifest.id));
    if (taken) return fail("an MCP server named {} is already configured outside this plugin", server.id);
  }
  return {};
}

}  // namespace

PluginStore ChatStore::plugins() {
  return PluginStore(*this);
}

Result<std::vector<Plugin>> PluginStore::list_plugins() {
  return database().query<Plugin>("SELECT id, name, path, created_at FROM plugins ORDER BY created_at");
}

Result<Plugin> PluginStore::install_plugin(std::string_view folder) {
  const auto bundle = TRY(load_plugin_bundle(folder));
  const auto& manifest = bundle.manifest;
  const auto servers = TRY(seal_servers(store_.mcp_servers(), manifest));
  Plugin plugin{
      .id = manifest.id, .name = manifest.name, .path = std::string(folder), .created_at = store_.now()};

  TRY(database().transaction([&](sql::Transaction& transaction) -> Result<> {
    TRY(check_server_ids(transaction, manifest));
    TRY(store_.skills().replace_plugin_skills(transaction, plugin.id, bundle.skills));
    for (const auto& server : servers) TRY(store_.mcp_servers().upsert_mcp_server(transaction, server));
    TRY(
        transaction.execute("INSERT INTO plugins (id, name, path, created_at) VALUES (?, ?, ?, ?) "
                            "ON CONFLICT (id) DO UPDATE SET name = excluded.name, path = excluded.path",
                            plugin.id, plugin.name, plugin.path, plugin.created_at));
    return {};
  }));
  return plugin;
}

Result<std::vector<std::string>> PluginStore::remove_plugin(std::string_view id) {
  std::vector<std::string> server_ids;
  TRY(database().transaction([&](sql::Transaction& transaction) -> Result<> {
    // A manifest's id is kept as written, outer spaces included.
    if (!TRY(transaction.query_one<bool>("SELECT EXISTS (SELECT 1 FROM plugins WHERE id = ?)", id)))
      id = text::trim(id);
    TRY(transaction.execute("DELETE FROM skills WHERE plugin_id = ?", id));
    server_ids =
        TRY(transaction.query<std::string>("DELETE FROM mcp_servers WHERE plugin_id = ? RETURNING id", id));
    TRY(transaction.execute("DELETE FROM plugins WHERE id = ?", id));
    return {};
  }));
  return server_ids;
}

Result<> PluginStore::sync_plugin_skills() {
  for (const auto& plugin : TRY(list_plugins())) {
    const auto bundle = load_plugin_bundle(plugin.path);
    if (bundle) {
      logger.warn_on_failure(fmt::format("could not refresh the skills of plugin {}", plugin.id),
                             store_.skills().replace_plugin_skills(plugin.id, bundle->skills));
    }
  }
  return {};
}

}  // namespace tavix
