// What the sandboxes share that work through the POSIX shell of another computer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/sandbox.h>

namespace tavix::core {

// One word, whatever it holds.
std::string shell_quote(std::string_view word);

// Runs the request's program in `folder`, which stands in for its `workdir`.
std::string command_line_in(std::string_view folder, const CommandRequest& request);

std::string listing_command(std::string_view folder);
// The names that listing_command() printed. An error names the folder as the tool did.
Result<std::vector<std::string>, SandboxError> read_listing(const SandboxResult& listing,
                                                            std::string_view tool_path);

// A file's bytes, unless they are not UTF-8.
Result<std::string, SandboxError> require_text(std::string bytes, std::string_view tool_path);

}  // namespace tavix::core
