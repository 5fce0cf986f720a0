/*
 * Gives events and inputs their JSON form. An event is built by one of AgentEvent's makers and
 * leaves through to_json(), which puts the kind beside the details. An input arrives through
 * Codec<Input>::read, which parses it loosely into a TaggedInput and then demands the fields that
 * its kind needs. The typescript functions declare the same shapes for the page in handwritten
 * text, so a field changed in a maker or in read must be changed there too.
 */
#include "official_agents/records.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <tavix/json/record.h>

namespace tavix::official_agents {

constexpr auto enum_names(AgentEvent::Kind) {
  using enum AgentEvent::Kind;
  return names<AgentEvent::Kind>({{Ready, "ready"},
                                  {Text, "text"},
                                  {Tool, "tool"},
                                  {Permission, "permission"},
                                  {TurnError, "turnError"},
                                  {Auth, "auth"},
                                  {Connected, "connected"},
                                  {Closed, "closed"}});
}

// The kind is not checked. The declared type gives a lone `text` to Auth, Text, Tool and
// TurnError, so the page expects it with those.
AgentEvent AgentEvent::with_text(Kind kind, std::string_view text) {
  return {kind, {{"text", text}}};
}

AgentEvent AgentEvent::permission(std::string_view id, json::Value title, json::Value input,
                                  json::Value options) {
  return {Kind::Permission,
          {{"id", id},
           {"title", std::move(title)},
           {"input", std::move(input)},
           {"options", std::move(options)}}};
}

AgentEvent AgentEvent::closed(std::string_view error) {
  return {Kind::Closed, {{"error", error}}};
}

// Works on a copy, so the event itself stays unchanged. The result is flat: with_text(Kind::Text,
// "hi") becomes {"kind":"text","text":"hi"}.
std::string AgentEvent::to_json() const {
  json::Value event = details;
  event.set("kind", name_of(kind));
  return event.dump();
}

namespace {

// Which of the other fields it needs depends on its kind.
struct TaggedInput {
  Input::Kind kind = Input::Kind::Cancel;
  // Optional, so that a missing key can be told from an empty string: an empty text gets through
  // here, a missing one fails a prompt.
  std::optional<std::string> text;
  std::optional<std::string> id;
  std::optional<std::string> option;

  static constexpr std::string_view json_name = "Input";
  static constexpr auto fields =
      json::fields("kind", &TaggedInput::kind,  //
                   "text", &TaggedInput::text, "id", &TaggedInput::id, "option", &TaggedInput::option);
};

}  // namespace
}  // namespace tavix::official_agents

namespace tavix::json {

using official_agents::Input;

Result<> Codec<Input>::read(Reader& reader, Input& value) {
  official_agents::TaggedInput given;
  TRY(Codec<official_agents::TaggedInput>::read(reader, given));
  // Moves the string out of `given`, so a field can be required once. {"kind":"decide","id":"7"}
  // fails with "missing field `option`".
  const auto require = [&](std::string_view key, std::optional<std::string>& field) -> Result<std::string> {
    if (!field) return reader.fail(fmt::format("missing field `{}`", key));
    return std::move(*field);
  };
  // Set before the other fields are checked, so after a failure `value` may be half filled and
  // must not be used. Fields of another kind are ignored: a cancel that carries a text leaves
  // value.text as it was.
  value.kind = given.kind;
  if (given.kind == Input::Kind::Prompt) value.text = TRY(require("text", given.text));
  if (given.kind == Input::Kind::Decide) {
    value.id = TRY(require("id", given.id));
    value.option = TRY(require("option", given.option));
  }
  return {};
}

using official_agents::AgentEvent;

// Each kind with the details that AgentEvent's makers give it.
std::string Codec<AgentEvent>::typescript(TypeScript& types) {
  return types.declare(detail::cpp_type_name<AgentEvent>(), "OfficialAgentEvent", [] {
    using enum AgentEvent::Kind;
    // Takes the names from the table that to_json() uses, so a renamed kind changes in both places
    // at once.
    const auto kinds = [](std::initializer_list<AgentEvent::Kind> cases) {
      std::vector<std::string_view> names;
      for (const auto kind : cases) names.push_back(name_of(kind));
      return detail::union_of(names);
    };
    return fmt::format(
        "{{ kind: {}; text: string }} | {{ kind: {} }} | {{ kind: {}; id: string; title: string | null; "
        "input: unknown; options: Array<{{ optionId: string; name: string; kind: string }}> }} | "
        "{{ kind: {}; error: string }}",
        kinds({Auth, Text, Tool, TurnError}), kinds({Ready, Connected}), kinds({Permission}),
        kinds({Closed}));
  });
}

// The kind names are spelled out here, unlike those of the events, so they have to be kept equal
// to enum_names(Input::Kind) by hand.
std::string Codec<Input>::typescript(TypeScript& types) {
  return types.declare(detail::cpp_type_name<Input>(), "OfficialAgentInput", [] {
    return std::string(
        R"({ kind: "prompt"; text: string } | { kind: "cancel" } | { kind: "decide"; id: string; option: string })");
  });
}

}  // namespace tavix::json
