/*
 * Registers the commands for draft suggestions over the chat store and the models; it makes no
 * part and needs no start action.
 */
#include "app/assembly.h"
#include "app/features.h"
#include "chat/model_connector.h"
#include "suggestions/draft_suggestions.h"

namespace tavix::app {

void add_suggestions(Assembly& assembly, ChatStore& store, const ChatParts& chat) {
  suggestions::add_suggestion_commands(assembly.commands, store, chat.models);
}

}  // namespace tavix::app
