#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::chat_attachments {

// An XLSX file as text: a line for each sheet and for each cell that it stores. Fails as soon as the text
// is longer than `max_size`. Nothing is sized from what the file declares.
Result<std::string> read_workbook_text(std::string_view xlsx, std::size_t max_size);

}  // namespace tavix::chat_attachments
