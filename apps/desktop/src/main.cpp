/*
 * Offers the arguments, without the program's name, to the companion command line first, and runs
 * the program itself only when that gives no exit code.
 */
#include <span>

#include "shell/program.h"
#include "skerv/modes.h"

int main(int count, char** arguments) {
  const std::span command_line(arguments, static_cast<std::size_t>(count));
  auto deployment = tavix::context::Deployment::built_in();
  if (const auto exit_code =
          tavix::skerv::run_companion_cli(command_line.subspan(1), deployment.companion_public_key))
    return *exit_code;
  return tavix::shell::run_program(command_line, deployment);
}
