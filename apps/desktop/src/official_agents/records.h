// What passes between the page and an outside command-line agent.
#pragma once

#include <string>
#include <string_view>

#include <tavix/json/codec.h>

namespace tavix::official_agents {

enum class Agent { Claude, Antigravity };

constexpr auto enum_names(Agent) {
  return names<Agent>({{Agent::Claude, "claude"}, {Agent::Antigravity, "antigravity"}});
}

constexpr std::string_view program_name(Agent agent) {
  return agent == Agent::Claude ? "claude" : "agy";
}

// A session either converses in the user's folder, or only signs the agent in.
enum class Purpose { Work, SignIn };

struct Input {
  enum class Kind { Prompt, Cancel, Decide };

  Kind kind = Kind::Cancel;
  // Of a prompt.
  std::string text;
  // Of a decision: the permission request, and one of the options it offered.
  std::string id;
  std::string option;
};

constexpr auto enum_names(Input::Kind) {
  using enum Input::Kind;
  return names<Input::Kind>({{Prompt, "prompt"}, {Cancel, "cancel"}, {Decide, "decide"}});
}

struct AgentEvent {
  // A session sends at most one of the last three, as its last event.
  enum class Kind { Ready, Text, Tool, Permission, TurnError, Auth, Connected, Closed };

  Kind kind = Kind::Ready;
  json::Object details;

  static AgentEvent with_text(Kind kind, std::string_view text);
  static AgentEvent permission(std::string_view id, json::Value title, json::Value input,
                               json::Value options);
  static AgentEvent closed(std::string_view error);

  std::string to_json() const;
};

}  // namespace tavix::official_agents

// Only the page writes an input.
template <>
struct tavix::json::Codec<tavix::official_agents::Input> {
  static Result<> read(Reader& reader, official_agents::Input& value);
  static std::string typescript(TypeScript& types);
};

// Only the program writes an event, with AgentEvent::to_json(); this says what the page reads.
template <>
struct tavix::json::Codec<tavix::official_agents::AgentEvent> {
  static std::string typescript(TypeScript& types);
};
