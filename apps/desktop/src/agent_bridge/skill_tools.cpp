#include "agent_bridge/skill_tools.h"

#include <algorithm>

#include <tavix/base/text.h>

#include "agent_bridge/tool_arguments.h"
#include "chat_store/skills.h"

namespace tavix::agent_bridge {
namespace {

constexpr std::size_t search_page_size = 15;
constexpr std::string_view unlisted_packs[] = {"universal-", "rea-", "sales-", "trading-"};

bool is_listed_skill(const Skill& skill) {
  return skill.source != SkillSource::Default ||
         std::ranges::none_of(unlisted_packs, [&](auto pack) { return skill.name.starts_with(pack); });
}

bool mentions_all(const Skill& skill, const std::vector<std::string_view>& words) {
  const auto name = text::to_lower(skill.name);
  const auto description = text::to_lower(skill.description);
  return std::ranges::all_of(words,
                             [&](auto word) { return name.contains(word) || description.contains(word); });
}

}  // namespace

std::vector<core::SkillSummary> listed_skills(SkillLibrary& library) {
  const auto skills = library.skills();
  std::vector<core::SkillSummary> listed;
  for (const auto& skill : *skills) {
    if (is_listed_skill(skill)) listed.push_back({skill.name, skill.description});
  }
  return listed;
}

core::ToolResult search_skills(SkillLibrary& library, const core::ToolCall& call) {
  const auto query = text::to_lower(call.arguments["query"].string_or());
  const auto words = text::split_whitespace(query);
  const auto offset = call.arguments["offset"].as_unsigned().value_or(0);

  const auto skills = library.skills();
  json::Array page;
  std::optional<std::uint64_t> next_offset;
  std::uint64_t matches = 0;
  for (const auto& skill : *skills) {
    if (!mentions_all(skill, words) || matches++ < offset) continue;
    if (page.size() == search_page_size) {
      next_offset = offset + search_page_size;
      break;
    }
    page.push_back(json::Object{{"name", skill.name}, {"description", skill.description}});
  }
  return {true, json::Object{{"skills", std::move(page)}, {"nextOffset", next_offset}}};
}

Result<core::ToolResult> read_skill(SkillLibrary& library, const core::ToolCall& call) {
  const auto name = TRY(required_text(call, "name"));
  const auto skills = library.skills();
  const auto skill = std::ranges::find(*skills, name, &Skill::name);
  if (skill == skills->end()) return fail("unknown skill: {}", name);
  return core::ToolResult{true, json::Object{{"name", name}, {"content", skill->content}}};
}

}  // namespace tavix::agent_bridge
