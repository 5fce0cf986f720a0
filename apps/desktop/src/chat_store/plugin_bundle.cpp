#include "chat_store/plugin_bundle.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/os/files.h>

#include "chat_store/skill_markdown.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t max_file_size = 16 * 1024 * 1024;
constexpr std::string_view invalid_manifest = "invalid plugin manifest: ";

Result<std::string> read_text(const fs::path& file) {
  auto content = TRY(os::read_file(file, max_file_size));
  if (!text::is_valid_utf8(content)) return fail("the file is not valid UTF-8");
  return content;
}

// Links are resolved first, so that one cannot lead out of the plugin either.
Result<bool> lies_inside(const fs::path& plugin, const fs::path& path) {
  std::error_code error;
  const auto root = fs::canonical(plugin, error);
  const auto resolved = error ? fs::path() : fs::weakly_canonical(path, error);
  if (error) return fail(error.message());
  return std::ranges::mismatch(root, resolved).in1 == root.end();
}

// A skill's text is shown to the model, so a link must not make one of any file of the user's.
Result<std::string> read_skill_file(const fs::path& plugin, const fs::path& file) {
  if (!TRY(lies_inside(plugin, file))) return fail("it lies outside the plugin's folder");
  return read_text(file);
}

Result<fs::path> skills_folder(const fs::path& plugin, const std::string& relative) {
  auto folder = plugin / relative;
  if (relative.contains('\0') || !TRY(lies_inside(plugin, folder))) {
    return fail("{}the skills folder must lie inside the plugin's folder", invalid_manifest);
  }
  return folder;
}

Result<std::vector<SkillDraft>> read_skills(const fs::path& plugin, const fs::path& folder) {
  std::vector<SkillDraft> skills;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return skills;

  std::vector<fs::path> entries;
  for (fs::directory_iterator entry(folder, error); !error && entry != fs::end(entry);
       entry.increment(error)) {
    entries.push_back(entry->path());
  }
  if (error) return fail(error.message());
  std::ranges::sort(entries);

  for (const auto& entry : entries) {
    const auto file = entry / "SKILL.md";
    if (!fs::is_regular_file(file, error)) continue;
    auto content = TRY(read_skill_file(plugin, file)
                           .context(fmt::format("unreadable {}: ", text::decode_lossy(file.string()))));
    auto [name, description] =
        parse_skill_frontmatter(text::decode_lossy(entry.filename().string()), content);
    skills.push_back({std::move(name), std::move(description), std::move(content)});
  }
  return skills;
}

}  // namespace

Result<PluginBundle> load_plugin_bundle(const fs::path& folder) {
  const auto manifest_text = read_text(folder / "plugin.json");
  if (!manifest_text) return fail("no readable plugin.json in {}", folder.string());
  auto manifest = TRY(json::read<PluginManifest>(*manifest_text).context(invalid_manifest));
  if (text::is_blank(manifest.id) || text::is_blank(manifest.name))
    return fail("plugin manifest needs id and name");

  const auto skills_path = TRY(skills_folder(folder, manifest.skills.value_or("skills")));
  auto skills = TRY(read_skills(folder, skills_path));
  return PluginBundle{.manifest = std::move(manifest), .skills = std::move(skills)};
}

}  // namespace tavix
