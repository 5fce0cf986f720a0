/*
 * Runs the shell on the built-in deployment, with update feed and public key replaced from the
 * environment, by empty text where a variable is unset.
 */
#include <span>

#include <tavix/os/environment.h>

#include "shell/program.h"

int main(int count, char** arguments) {
  auto deployment = tavix::context::Deployment::built_in();
  deployment.update_feed = tavix::os::environment_variable("TAVIX_UPDATE_FEED").value_or("");
  deployment.update_public_key = tavix::os::environment_variable("TAVIX_UPDATE_PUBLIC_KEY").value_or("");
  return tavix::shell::run_program(std::span(arguments, static_cast<std::size_t>(count)), deployment);
}
