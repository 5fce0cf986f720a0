#include <span>

#include "shell/program.h"

int main(int count, char** arguments) {
  const std::span command_line(arguments, static_cast<std::size_t>(count));
  return tavix::shell::run_program(command_line, tavix::context::Deployment::built_in());
}
