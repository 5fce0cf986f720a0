/*
 * Registers the commands that list a bot's workspace files and read one of them as text. Both
 * first turn the bot id into its folder under the data folder, and reading then goes through
 * WorkspaceFiles.
 */
#include <tavix/base/text.h>
#include <tavix/core/workspace_files.h>
#include <tavix/os/files.h>

#include "chat/commands/commands.h"
#include "chat/workspaces.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

// The id must parse as a UUID before it becomes part of a path, so text such as "../x" fails here.
Result<os::Path> workspace_of(const os::Path& data_folder, std::string_view bot_id) {
  return workspace_folder(data_folder, TRY(Uuid::parse(bot_id).or_fail("invalid bot id")));
}

Result<std::string> read_text(const os::Path& workspace, std::string_view path) {
  // Comes first so that the folder exists when WorkspaceFiles is created on it, even if the bot
  // has written nothing yet.
  TRY(os::create_private_folders(workspace));
  const auto files = TRY(core::WorkspaceFiles::create(workspace));
  auto content = TRY(files.read_file(path));
  // The answer is text, so a file with other bytes, such as an image, is refused and not returned
  // damaged.
  if (!text::is_valid_utf8(content)) {
    return fail(core::ToolRuntimeError::filesystem("stream did not contain valid UTF-8"));
  }
  return content;
}

}  // namespace

// The handlers copy the data folder, so the caller's path need not outlive this call.
void add_workspace_commands(ipc::CommandTable& table, const std::filesystem::path& data_folder) {
  table.add("chat_workspace_files", {"botId"},
            [data_folder](const std::string& bot_id) -> Result<std::vector<std::string>> {
              return list_workspace_files(TRY(workspace_of(data_folder, bot_id)));
            });

  table.add("chat_workspace_read", {"botId", "path"},
            [data_folder](const std::string& bot_id, const std::string& path) -> Result<std::string> {
              return read_text(TRY(workspace_of(data_folder, bot_id)), path);
            });
  // A file holds what the tool that wrote it was given, or what the person put there.
  table.answer_as_stored({"chat_workspace_files", "chat_workspace_read"});
}

}  // namespace tavix::chat
