// A plugin's folder: its plugin.json, and one sub-folder with a SKILL.md for each skill.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/skills.h"

namespace tavix {

struct PluginMcpServer {
  std::string id;
  std::string command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;

  static constexpr auto fields = json::fields("id", &PluginMcpServer::id,                       //
                                              "command", &PluginMcpServer::command,             //
                                              "args", json::defaulted(&PluginMcpServer::args),  //
                                              "env", json::defaulted(&PluginMcpServer::env));
};

struct PluginManifest {
  std::string id;
  std::string name;
  std::string version;
  std::optional<std::string> skills;  // a folder inside the plugin's; "skills" when absent
  std::vector<PluginMcpServer> mcp;

  static constexpr auto fields = json::fields("id", &PluginManifest::id,                             //
                                              "name", &PluginManifest::name,                         //
                                              "version", json::defaulted(&PluginManifest::version),  //
                                              "skills", &PluginManifest::skills,                     //
                                              "mcp", json::defaulted(&PluginManifest::mcp));
};

struct PluginBundle {
  PluginManifest manifest;
  std::vector<SkillDraft> skills;  // in the order of their folders' names
};

Result<PluginBundle> load_plugin_bundle(const std::filesystem::path& folder);

}  // namespace tavix
