#include "chat_store/mcp_servers.h"

#include <tavix/base/secret_rules.h>
#include <tavix/mcp/secrets.h>
#include <tavix/sql/database.h>

#include "chat_store/json_column.h"
#include "chat_store/secret_cipher.h"

namespace tavix {
namespace {

struct Sealed {
  std::string* text;
  SecretCipher::Learn learn;
  // Of a value of the environment or a header, which is a secret or not by its name and its clear text.
  const std::string* variable = nullptr;
  const std::string* header = nullptr;

  SecretCipher::Learn learn_of(std::string_view clear) const {
    using enum SecretCipher::Learn;
    if (variable != nullptr) return mcp::may_be_secret(*variable, clear) ? Yes : No;
    if (header != nullptr) return mcp::may_be_secret_header(*header, clear) ? Yes : No;
    return learn;
  }
  secret_rules::Form form() const {
    if (variable != nullptr) return secret_rules::form_of(*variable);
    if (header != nullptr) return secret_rules::form_of(*header);
    return secret_rules::Form::Secret;
  }
};

// Every text of the server that may hold a token, all sealed. The values of its credential headers are
// secrets (Authorization, X-Api-Key; not Accept or X-Team, unless the value looks like a key), and so are
// those of its environment that are named or look like one; another (NODE_ENV=production) is a setting. An
// address or an argument is mostly ordinary (a path, an option), and the connection learns only the secrets
// that it holds.
std::vector<Sealed> secrets_of(McpServerConfig& server) {
  using enum SecretCipher::Learn;
  std::vector<Sealed> secrets = {{&server.url, No}};
  for (auto& argument : server.args) secrets.push_back({&argument, No});
  for (auto& [name, value] : server.env) secrets.push_back({&value, No, &name});
  for (auto& [name, value] : server.headers) secrets.push_back({&value, No, nullptr, &name});
  return secrets;
}

void reveal_secrets(McpServerConfig& server, SecretCipher& cipher) {
  const auto secrets = secrets_of(server);
  for (const auto& secret : secrets) {
    auto clear = cipher.reveal(*secret.text, SecretCipher::Learn::No);
    if (!clear) {
      server.unreadable = clear.error();
      for (const auto& other : secrets) other.text->clear();
      return;
    }
    cipher.learn(*clear, secret.learn_of(*clear), secret.form());
    *secret.text = std::move(*clear);
  }
}

}  // namespace

McpServerStore ChatStore::mcp_servers() {
  return McpServerStore(*this);
}

Result<std::vector<McpServerConfig>> McpServerStore::list_mcp_servers() {
  std::vector<McpServerConfig> servers;
  const auto keep = [&](sql::Row& row) -> Result<> {
    auto& server = servers.emplace_back();
    std::string args;
    std::string env;
    std::string headers;
    std::string env_uses;
    TRY(row.read(server.id, server.command, args, env, server.plugin_id, server.url, headers, env_uses));
    server.args = json_column<decltype(server.args)>(args);
    server.env = json_column<decltype(server.env)>(env);
    server.headers = json_column<decltype(server.headers)>(headers);
    server.env_uses = json_column<decltype(server.env_uses)>(env_uses);
    return {};
  };
  TRY(database().for_each_row(
      "SELECT id, command, args, env, plugin_id, url, headers, env_uses FROM mcp_servers "
      "ORDER BY created_at",
      keep));
  const SecretCipher::Batch batch(store_.secrets());
  for (auto& server : servers) reveal_secrets(server, store_.secrets());
  return servers;
}

Result<> McpServerStore::upsert_mcp_server(const McpServerConfig& server) {
  return upsert_mcp_server(database(), TRY(seal(server)));
}

Result<SealedMcpServer> McpServerStore::seal(const McpServerConfig& server) {
  // Writing such a record back would replace secrets that are only out of reach with nothing.
  if (server.unreadable) return fail(*server.unreadable);
  auto stored = server;
  const SecretCipher::Batch batch(store_.secrets());
  for (const auto& secret : secrets_of(stored)) {
    store_.secrets().learn(*secret.text, secret.learn_of(*secret.text), secret.form());
    *secret.text = TRY(store_.secrets().protect(*secret.text, SecretCipher::Learn::No));
  }
  return SealedMcpServer{std::move(stored)};
}

Result<> McpServerStore::upsert_mcp_server(sql::Executor& transaction, const SealedMcpServer& server) {
  const auto& stored = server.row;
  TRY(transaction.execute(
      "INSERT INTO mcp_servers (id, command, args, env, plugin_id, url, headers, env_uses, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
      "ON CONFLICT (id) DO UPDATE SET command = excluded.command, args = excluded.args, env = excluded.env, "
      "plugin_id = excluded.plugin_id, url = excluded.url, headers = excluded.headers, "
      "env_uses = excluded.env_uses",
      stored.id, stored.command, json::write(stored.args), json::write(stored.env), stored.plugin_id,
      stored.url, json::write(stored.headers), json::write(stored.env_uses), store_.now()));
  return {};
}

Result<bool> McpServerStore::delete_mcp_server(std::string_view id) {
  return TRY(database().execute("DELETE FROM mcp_servers WHERE id = ?", id)) > 0;
}

}  // namespace tavix
