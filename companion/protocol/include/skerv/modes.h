// The main program's command-line modes --skerv-pair, --skerv-unpair and --skerv-observe. They open no
// window and touch no database.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "skerv/peer.h"

namespace tavix::skerv {

// Takes the arguments after the program's name. The exit code, or nothing when they name no such mode.
std::optional<int> run_companion_cli(std::span<char* const> arguments, const std::string& public_key);

// Starts `companion` if it is the trusted image, and asks it who owns the window.
Result<std::uint32_t> observe_through(const os::Path& companion, const TrustedImage& trusted,
                                      std::uint64_t window, const std::stop_token& cancel);

}  // namespace tavix::skerv
