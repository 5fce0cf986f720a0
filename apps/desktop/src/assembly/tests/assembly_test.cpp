#include "assembly/assembly.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tavix/testing/paths.h>

#include "recording_desktop.h"

namespace tavix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Steps : public testing::Test {
 protected:
  test::TempFolder folder;
  driver::RecordingDesktop desktop{[](std::string_view, std::string_view) {}};
  Assembly assembly{
      Host{.desktop = desktop.interfaces(),
           .open_credential_store =
               [this](std::stop_token) { return os::open_credential_file(folder / "keys.json"); }},
      folder / "program", folder.path()};
  std::vector<std::string> ran;
};

// The features are added from the lowest layer up, which is not the order in which they start or quit.
TEST_F(Steps, RunInTheOrderOfTheirStepAndOnceWhateverTheOrderOfAdding) {
  assembly.on_start(StartStep::Routines, [this] { ran.push_back("routines"); });
  assembly.on_start(StartStep::Skills, [this] { ran.push_back("plugin skills"); });
  assembly.on_start(StartStep::Mobile, [this] { ran.push_back("mobile"); });
  assembly.on_start(StartStep::Skills, [this] { ran.push_back("skill library"); });
  assembly.start();
  assembly.start();
  EXPECT_THAT(ran, ElementsAre("plugin skills", "skill library", "mobile", "routines"));

  ran.clear();
  assembly.on_quit(QuitStep::McpServers, [this] { ran.push_back("mcp"); });
  assembly.on_quit(QuitStep::Commands, [this] { ran.push_back("commands"); });
  assembly.on_quit(QuitStep::LocalVms, [this] { ran.push_back("vms"); });
  EXPECT_TRUE(assembly.quit(1s));
  EXPECT_THAT(ran, ElementsAre("mcp", "vms", "commands"));
  ran.clear();
  EXPECT_TRUE(assembly.quit(1s));
  EXPECT_THAT(ran, IsEmpty());
}

}  // namespace
}  // namespace tavix
