/*
 * Finds an embedded prompt under its name plus ".txt" and gives it without trailing whitespace.
 */
#include "announcements/schedulers/prompts.h"

#include <tavix/base/text.h>

#include "embedded/scheduler_prompts.h"

namespace tavix::announcements {

std::string_view scheduler_prompt(std::string_view name) {
  return text::trim_end(scheduler_prompts().at(std::string(name) + ".txt"));
}

}  // namespace tavix::announcements
