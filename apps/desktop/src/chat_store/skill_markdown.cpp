/*
 * Reads SKILL.md text by matching line prefixes, not with a YAML or Markdown parser. The strict
 * parser checks for what the lenient one would let pass, then relies on it for the fields.
 */
#include "chat_store/skill_markdown.h"

#include <tavix/base/text.h>

namespace tavix {
namespace {

constexpr std::string_view frontmatter_opening = "---\n";

}  // namespace

SkillFrontmatter parse_skill_frontmatter(std::string_view fallback_name, std::string_view markdown) {
  SkillFrontmatter frontmatter{.name = std::string(fallback_name), .description = {}};
  const auto block = text::strip_prefix(markdown, frontmatter_opening);
  if (!block) return frontmatter;

  for (const auto line : text::lines(*block)) {
    // Without a closing line, the whole text is searched. Keys must start their line, and the last
    // of a repeated key wins.
    if (text::trim(line) == "---") break;
    if (const auto name = text::strip_prefix(line, "name:")) {
      frontmatter.name = text::trim(*name);
    } else if (const auto description = text::strip_prefix(line, "description:")) {
      frontmatter.description = text::trim(*description);
    }
  }
  return frontmatter;
}

Result<SkillFrontmatter> parse_skill_markdown(std::string_view markdown) {
  if (!markdown.starts_with(frontmatter_opening)) return fail("the URL is not a SKILL.md (no frontmatter)");
  // The empty fallback lets a missing or blank name show as empty below.
  auto frontmatter = parse_skill_frontmatter("", markdown);
  if (frontmatter.name.empty()) return fail("SKILL.md frontmatter needs a name");
  return frontmatter;
}

std::optional<std::string_view> skill_section(std::string_view markdown, std::string_view heading) {
  const auto heading_line = fmt::format("\n## {}\n", heading);
  const auto start = markdown.find(heading_line);
  if (start == std::string_view::npos) return std::nullopt;
  // The heading's own line feed stays, so that a heading right below it ends the section.
  const auto rest = markdown.substr(start + heading_line.size() - 1);
  // In "\n## A\n## B\n", section A is empty. With no later heading, find gives npos and substr
  // takes everything left.
  return text::trim(rest.substr(0, rest.find("\n## ")));
}

}  // namespace tavix
