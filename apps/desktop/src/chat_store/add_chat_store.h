#pragma once

#include <functional>

#include <tavix/base/result.h>

namespace tavix {

class Assembly;
class ChatStore;

// Opens chat.db, whose failure ends start-up.
Result<std::reference_wrapper<ChatStore>> add_chat_store(Assembly& assembly);

}  // namespace tavix
