/*
 * Collects the files that were pasted or dropped and answers them as a JSON list with their
 * contents in base64. A drag leaves its paths in dragged_paths_ as its data arrives, and
 * read_dropped() takes them from there. A paste asks the clipboard for file URIs and, if there are
 * none, for a PNG picture. GTK is used on the main thread but files are read on a worker, so the
 * answer for files comes from the worker and the one for a picture from the main thread.
 */
#include "shell/offered_files.h"

#include <tavix/base/encoding.h>
#include <tavix/os/files.h>

#include "shell/glib.h"

namespace tavix::shell {
namespace {

// Well above what the interface attaches, so that it is the one to explain its limits.
constexpr std::size_t max_total_size = 64 * 1024 * 1024;

std::vector<std::string> local_paths_in(const GtkSelectionData* selection) {
  const CHandle<char*, g_strfreev> uris(gtk_selection_data_get_uris(selection));
  std::vector<std::string> paths;
  // The array is null when the selection holds no URIs, and the result is then empty.
  for (char** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri) {
    if (const OwnedText path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  return paths;
}

json::Value describe(const std::string& name, std::string_view content) {
  const OwnedText type(g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(content.data()),
                                            content.size(), nullptr));
  return json::Object{
      {"name", name}, {"type", text_or_empty(type.get())}, {"contentBase64", encode_base64(content)}};
}

Result<std::string> read_files(const std::vector<std::string>& paths) {
  json::Value files = json::Array();
  std::size_t room = max_total_size;
  for (const auto& path : paths) {
    const auto name = os::Path(path).filename().string();
    // The limit is for all files together: after one of 40 MiB, the next is read with a limit of
    // 24 MiB. The first failure ends the whole request with that file's name, and no partial list
    // is answered.
    const auto content = TRY(os::read_file(path, room).context(fmt::format("Could not read {}: ", name)));
    room -= content.size();
    files.push_back(describe(name, content));
  }
  return files.dump();
}

void request_clipboard(const char* type, std::function<void(const GtkSelectionData*)> received) {
  using Received = decltype(received);
  // The clipboard's owner answers later, so the callback moves to the heap and is freed after its
  // one call.
  gtk_clipboard_request_contents(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), gdk_atom_intern(type, FALSE),
      [](GtkClipboard*, GtkSelectionData* selection, gpointer kept) {
        (*std::unique_ptr<Received>(static_cast<Received*>(kept)))(selection);
      },
      new Received(std::move(received)));
}

void read_pasted_picture(const Answer& answer) {
  request_clipboard("image/png", [answer](const GtkSelectionData* selection) {
    int size = 0;
    const auto* bytes =
        reinterpret_cast<const char*>(gtk_selection_data_get_data_with_length(selection, &size));
    json::Value files = json::Array();
    // The size is negative when the clipboard has no such form, and the type differs from the
    // target when the owner sent something else. Both give an empty list.
    if (size > 0 && gtk_selection_data_get_data_type(selection) == gtk_selection_data_get_target(selection))
      files.push_back(describe("image.png", {bytes, static_cast<std::size_t>(size)}));
    answer(files.dump());
  });
}

}  // namespace

OfferedFiles::OfferedFiles(GtkWidget* view, Workers& workers) : workers_(workers) {
  // The view asks the drag for each of its forms in turn.
  connect(view, "drag-data-received",
          [this](GtkWidget*, GdkDragContext*, int, int, GtkSelectionData* selection, guint, guint) {
            // Other forms of the same drag, such as plain text, must not wipe out the paths.
            if (gtk_selection_data_get_target(selection) == gdk_atom_intern_static_string("text/uri-list"))
              dragged_paths_ = local_paths_in(selection);
          });
}

void OfferedFiles::read_pasted(const Answer& answer) {
  request_clipboard("text/uri-list", [this, answer](const GtkSelectionData* selection) {
    // The selection is valid only during this callback, so the paths are copied out before a
    // worker gets them.
    auto paths = local_paths_in(selection);
    if (paths.empty()) return read_pasted_picture(answer);
    read_paths(std::move(paths), answer);
  });
}

void OfferedFiles::read_dropped(Answer answer) {
  // Taking the paths empties the member, so asking again without a new drag answers an empty list
  // and not the old files.
  read_paths(std::exchange(dragged_paths_, {}), std::move(answer));
}

void OfferedFiles::read_paths(std::vector<std::string> paths, Answer answer) {
  workers_.post([paths = std::move(paths), answer = std::move(answer)] { answer(read_files(paths)); });
}

}  // namespace tavix::shell
