#include "host_tools/workspace_tools.h"

#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "host_tools/host_workspace.h"

namespace tavix::host_tools {
namespace {

using test::error_of;
using test::must;
using testing::StartsWith;

class WorkspaceTools : public testing::Test {
 protected:
  Result<core::ToolResult> run(decltype(workspace_read_file) tool, json::Object arguments) {
    return tool(*sandbox, {.arguments = std::move(arguments)});
  }
  Result<core::ToolResult> run_command(json::Object arguments) {
    return run_workspace_command(*sandbox, {.arguments = std::move(arguments)}, {});
  }

  test::TempFolder data;
  test::TempFolder granted;
  const std::filesystem::path workspace = must(workspace_dir(data.path(), Uuid::random()));
  const std::shared_ptr<core::SandboxBackend> sandbox =
      must(host_workspace_sandbox(workspace, {{.path = granted.path(), .writable = false}}, {}));
};

TEST_F(WorkspaceTools, FilesAndCommandsShareTheWorkspace) {
  EXPECT_EQ(must(run(workspace_write_file, {{"path", "a.txt"}, {"content", "né"}})).output.dump(),
            R"({"bytes_written":3,"path":"a.txt"})");
  EXPECT_EQ(must(run(workspace_read_file, {{"path", "a.txt"}})).output.dump(),
            R"({"content":"né","path":"a.txt"})");
  EXPECT_EQ(must(run(workspace_list_dir, {})).output.dump(), R"({"entries":["a.txt"],"path":"."})");

  const auto command =
      must(run_command({{"program", "sh"}, {"args", json::Array{"-c", "cat a.txt; printf no >&2; exit 3"}}}));
  EXPECT_FALSE(command.success);
  EXPECT_EQ(command.output.dump(), R"({"exit_code":3,"stderr":"no","stdout":"né","truncated":false})");
}

TEST_F(WorkspaceTools, ARefusedPathIsBlockedAndAnyOtherFailureIsAnError) {
  test::write_file(data / "outside.txt", "theirs");
  test::write_file(granted / "b.txt", "kept");
  std::filesystem::create_hard_link(data / "outside.txt", workspace / "out.txt");
  std::filesystem::create_hard_link(granted / "b.txt", workspace / "b.txt");
  const std::pair<std::string, std::string> refusals[] = {
      {"../outside.txt", "path escapes workspace: "},
      {granted / "a.txt", "read-only grant: "},
      {"out.txt", "hard link to a file outside the workspace: out.txt"},
      {"b.txt", "hard link to a file in a read-only grant: b.txt"}};
  for (const auto& [path, reason] : refusals) {
    const auto result = must(run(workspace_write_file, {{"path", path}, {"content", "x"}}));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.output["blocked"], true);
    EXPECT_THAT(result.output["reason"].string_or(), StartsWith(reason));
  }

  test::write_file(workspace / "large", std::string(1'048'577, 'x'));
  EXPECT_EQ(error_of(run(workspace_read_file, {{"path", "large"}})),
            "filesystem error: file exceeds limit: 1048577 bytes");
  EXPECT_EQ(error_of(run(workspace_write_file, {{"path", "a.txt"}, {"content", 1}})),
            "invalid tool arguments: missing string argument: content");
  EXPECT_EQ(error_of(run_command({{"program", "ls"}, {"args", "-l"}})),
            "invalid tool arguments: argument 'args' must be an array of strings");
}

TEST_F(WorkspaceTools, AMetricReadsOnlyWhatItsBotMayRead) {
  test::write_file(workspace / "count.txt", "42");
  test::write_file(granted / "count.txt", "7");

  EXPECT_EQ(must(read_file_metric_source(workspace, {}, "file: count.txt ")), "42");
  EXPECT_EQ(must(read_file_metric_source(workspace, {{granted.path()}}, (granted / "count.txt").string())),
            "7");
  EXPECT_EQ(error_of(read_file_metric_source(workspace, {}, (granted / "count.txt").string())), "source");
}

}  // namespace
}  // namespace tavix::host_tools
