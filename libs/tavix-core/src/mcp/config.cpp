#include <algorithm>

#include <tavix/base/literal.h>
#include <tavix/base/text.h>
#include <tavix/json/value.h>
#include <tavix/mcp/config.h>
#include <tavix/mcp/secrets.h>

#include "config_text.h"

namespace tavix::mcp {
namespace {

constexpr std::string_view known_transports[] = {"stdio", "http", "sse", "streamable_http"};

// Trimmed; a member that is blank or no string counts as absent.
std::optional<std::string_view> text_member(const json::Value& entry, std::string_view key) {
  const auto value = text::trim(entry[key].as_string().value_or(""));
  return value.empty() ? std::nullopt : std::optional(value);
}

std::optional<std::string_view> text_member(const json::Value& entry, std::string_view key,
                                            std::string_view alias) {
  const auto value = text_member(entry, key);
  return value ? value : text_member(entry, alias);
}

// Which transport is used follows from the address alone.
Result<> check_transport(const json::Value& entry) {
  const auto given = text_member(entry, "type", "transport");
  if (!given) return {};
  const auto transport = text::replace_all(text::to_ascii_lower(*given), "-", "_");
  if (std::ranges::count(known_transports, transport) > 0) return {};
  return fail("unsupported transport {} (expected stdio, http or sse)", as_literal(transport));
}

// What each place of a server took from the environment.
struct Expansions {
  TextMap arguments;
  TextMap environment;
  TextMap address;
  TextMap headers;

  std::vector<EnvUse> uses(const McpServerSpec& spec) const {
    std::vector<EnvUse> uses;
    const auto add = [&](const TextMap& used, EnvPlace place) {
      for (const auto& [name, value] : used) uses.push_back({name, place});
    };
    if (spec.is_stdio()) {
      add(arguments, EnvPlace::Argument);
      add(environment, EnvPlace::Environment);
    } else {
      add(address, EnvPlace::Address);
      add(headers, EnvPlace::Header);
    }
    return uses;
  }
};

Result<std::vector<std::string>> read_arguments(const json::Value& given, TextMap& variables) {
  if (!given.is_null() && !given.is_array()) return fail("args must be an array");
  if (!std::ranges::all_of(given.elements(), &json::Value::is_string)) return fail("args must be strings");
  std::vector<std::string> arguments;
  for (const auto& argument : given.elements())
    arguments.push_back(TRY(expand_env_vars(*argument.as_string(), &variables)));
  return arguments;
}

Result<TextMap> read_text_map(const json::Value& entry, std::string_view key, TextMap& variables) {
  const auto& given = entry[key];
  if (!given.is_null() && !given.is_object()) return fail("{} must be an object", key);
  TextMap texts;
  for (const auto& [name, value] : given.members()) {
    if (value.is_null() || value.is_array() || value.is_object())
      return fail("{} values must be strings", key);
    texts[name] = value.string_or(value.dump());
  }
  for (auto& [name, value] : texts) value = TRY(expand_env_vars(value, &variables));
  return texts;
}

Result<McpServerSpec> normalize_mcp_server(const json::Value& entry, Expansions& expansions) {
  if (!entry.is_object()) return fail("expected an object");
  TRY(check_transport(entry));
  const auto& in_args = expansions.arguments;
  auto args = TRY(read_arguments(entry["args"], expansions.arguments));
  auto env = TRY(read_text_map(entry, "env", expansions.environment));
  auto headers = TRY(read_text_map(entry, "headers", expansions.headers));

  if (const auto given = text_member(entry, "url", "endpoint")) {
    auto url = TRY(expand_env_vars(*given, &expansions.address));
    if (!has_web_scheme(url)) return fail("url must be http(s)");
    return McpServerSpec{.url = std::move(url), .headers = std::move(headers)};
  }
  const auto given = text_member(entry, "command");
  if (!given) return fail("needs a command or a url");
  auto command = TRY(expand_env_vars(*given));
  // The child would inherit these anyway. Saved with it, they are still known for secrets when the program
  // is started without them.
  for (const auto& [name, value] : in_args) {
    if (may_be_hidden(name, value)) env.emplace(name, value);
  }
  return McpServerSpec{.command = std::move(command), .args = std::move(args), .env = std::move(env)};
}

Result<json::Object> entries_by_name(const json::Value& root) {
  const auto* servers = root.find("mcpServers");
  if (!servers) servers = root.find("servers");
  if (!servers) servers = &root;
  if (!servers->is_object()) return fail("expected a JSON object of MCP servers");
  if (servers->find("command") || servers->find("url"))
    return json::Object{{(*servers)["name"].string_or(), *servers}};
  if (servers->members().empty()) return fail("the config lists no MCP servers");
  return servers->members();
}

Result<std::vector<NamedServer>> read_servers(std::string_view pasted) {
  if (pasted.empty()) return fail(R"(paste a JSON config with an "mcpServers" object)");
  const auto root = TRY(json::parse(pasted).context("invalid JSON: "));
  std::vector<NamedServer> servers;
  for (const auto& [name, entry] : TRY(entries_by_name(root))) {
    const auto label = text::is_blank(name) ? "server: " : fmt::format("server {}: ", as_literal(name));
    Expansions expansions;
    auto spec = TRY(normalize_mcp_server(entry, expansions).context(label));
    auto id = slugify_server_id(name).value_or(fallback_server_id(spec));
    auto uses = expansions.uses(spec);
    servers.push_back({std::move(id), std::move(spec), std::move(uses)});
  }
  return servers;
}

}  // namespace

McpResult<std::vector<NamedServer>> parse_mcp_servers_json(std::string_view pasted) {
  return read_servers(text::trim(pasted)).map_error([](const Error& error) {
    return McpError(McpFailure::Config, error.message());
  });
}

}  // namespace tavix::mcp
