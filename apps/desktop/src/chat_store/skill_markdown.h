// A SKILL.md: Markdown under a front matter block that gives the skill's name and description.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix {

struct SkillFrontmatter {
  std::string name;
  std::string description;

  bool operator==(const SkillFrontmatter&) const = default;
};

// Lenient: a text without front matter has the fallback name and no description.
SkillFrontmatter parse_skill_frontmatter(std::string_view fallback_name, std::string_view markdown);

// Strict: there must be front matter, and a name in it.
Result<SkillFrontmatter> parse_skill_markdown(std::string_view markdown);

// The trimmed text under "## <heading>", up to the next heading of that level. Points into `markdown`.
std::optional<std::string_view> skill_section(std::string_view markdown, std::string_view heading);

}  // namespace tavix
