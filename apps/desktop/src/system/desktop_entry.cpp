/*
 * Builds the text of desktop entries and reads and writes their files. Both kinds of entry share
 * the same base, in which the program's path is escaped for the Exec key.
 */
#include "system/desktop_entry.h"

#include "context/identity.h"

namespace tavix::system {
namespace {

constexpr std::size_t max_entry_size = 64 * 1024;

// Escaped twice: as a quoted argument, and as the value of a key.
std::string exec_argument(const os::Path& program) {
  std::string quoted = "\"";
  for (const char character : program.string()) {
    switch (character) {
      case '"':
      case '`':
      // "$" becomes two backslashes and "$". Reading the key's value leaves one backslash, and
      // reading the quoted argument then leaves "$" alone.
      case '$': quoted.append(R"(\\)").push_back(character); break;
      // Four backslashes become two in the first reading and one in the second.
      case '\\': quoted += R"(\\\\)"; break;
      case '\n': quoted += R"(\n)"; break;
      case '\r': quoted += R"(\r)"; break;
      // A single percent sign would begin a field code, such as the "%u" below.
      case '%': quoted += "%%"; break;
      default: quoted += character;
    }
  }
  return quoted + '"';
}

// The text ends with a line break, so more keys can be added after it.
std::string entry_running(std::string_view command_line) {
  return fmt::format("[Desktop Entry]\nType=Application\nName={}\nIcon={}\nExec={}\nTerminal=false\n",
                     context::product_name, context::identifier, command_line);
}

}  // namespace

std::string autostart_entry(const os::Path& program) {
  return entry_running(exec_argument(program));
}

std::string link_handler_entry(const os::Path& program) {
  // The field code stands outside the quotes, where the desktop puts the link in its place.
  return entry_running(exec_argument(program) + " %u") +
         fmt::format("NoDisplay=true\nMimeType=x-scheme-handler/{};\n", context::link_scheme);
}

Result<> write_desktop_entry(const os::Path& file, std::string_view entry) {
  TRY(os::create_private_folders(file.parent_path()));
  TRY(os::replace_file(file, entry));
  return {};
}

Result<std::string> read_desktop_entry(const os::Path& file) {
  auto entry = os::read_file(file, max_entry_size);
  // Only a missing file counts as empty. Any other failure is passed on, so an unreadable entry is
  // not taken for an absent one.
  if (!entry && entry.error().kind() == std::errc::no_such_file_or_directory) return "";
  return TRY(std::move(entry));
}

}  // namespace tavix::system
