#include "app/assembly.h"
#include "app/features.h"
#include "chat/model_connector.h"
#include "suggestions/draft_suggestions.h"

namespace tavix::app {

void add_suggestions(Assembly& assembly) {
  suggestions::add_suggestion_commands(assembly.commands, assembly.get<ChatStore>(),
                                       assembly.get<chat::ModelConnector>());
}

}  // namespace tavix::app
