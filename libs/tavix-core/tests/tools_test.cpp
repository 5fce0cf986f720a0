/*
 * Fills a ToolRegistry from the computer and browser catalogs and reads the specs back in order of
 * registration. The tests fix which tools may run without approval and which count as destructive,
 * so a changed flag or a new exempt tool fails here.
 */
#include <tavix/core/browser_tools.h>
#include <tavix/core/computer_tools.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;

std::vector<std::string> names_of(const ToolRegistry& registry, FunctionRef<bool(const ToolSpec&)> wanted) {
  std::vector<std::string> names;
  for (const auto& spec : registry.specs()) {
    if (wanted(spec)) names.push_back(spec.name);
  }
  return names;
}

// Descends through nested properties, so a name that is required but not declared is found at any
// depth. A schema without properties ends the recursion.
void expect_required_properties_exist(const json::Value& schema) {
  for (const auto& name : schema["required"].elements()) {
    EXPECT_NE(schema["properties"].find(name.string_or()), nullptr) << schema.dump();
  }
  for (const auto& [name, property] : schema["properties"].members())
    expect_required_properties_exist(property);
}

TEST(ToolRegistry, ATakenNameKeepsItsFirstSpecAndEndsTheCatalog) {
  ToolRegistry registry;
  must(registry.register_tool({.name = "computer.keyboard", .description = "mine"}));

  // The catalog stops at the first name already taken. Screen capture and mouse come before the
  // keyboard and stay registered, while the tools after it are missing.
  EXPECT_EQ(error_of(register_computer_tools(registry)), "tool already registered: computer.keyboard");
  EXPECT_THAT(names_of(registry, [](const auto&) { return true; }),
              ElementsAre("computer.keyboard", "computer.screen.capture", "computer.mouse"));
  EXPECT_EQ(must(registry.get("computer.keyboard"))->description, "mine");
  // Lookup is case-sensitive.
  EXPECT_EQ(error_of(registry.get("computer.Mouse")), "tool not found: computer.Mouse");
}

TEST(ToolCatalogs, OnlyObservingToolsBypassTheApprovalGate) {
  ToolRegistry registry;
  must(register_computer_tools(registry));
  must(register_browser_tools(registry));

  // Five computer tools and 23 browser tools; a tool added to either catalog changes this sum.
  EXPECT_EQ(registry.specs().size(), 5u + 23u);
  EXPECT_THAT(names_of(registry, [](const auto& spec) { return !spec.requires_approval; }),
              ElementsAre("computer.screen.capture", "computer.window.list", "browser.tabs.list"));
  EXPECT_THAT(names_of(registry, [](const auto& spec) { return spec.effect == ToolEffect::Destructive; }),
              ElementsAre("browser.tab.close"));
  for (const auto& spec : registry.specs()) {
    EXPECT_EQ(spec.input_schema["type"], "object") << spec.name;
    EXPECT_TRUE(spec.input_schema["properties"].is_object()) << spec.name;
    expect_required_properties_exist(spec.input_schema);
  }
}

}  // namespace
}  // namespace tavix::core
