// The pipe between the two programs: a Unix socket of whole messages, "tavix-skerv-" and the session id, in
// the data folder, which only the user can enter.
#pragma once

#include <string>
#include <string_view>

#include <tavix/os/files.h>

namespace tavix::skerv {

inline constexpr Duration step_limit = 5s;

// Waits for one client. Fails when the name exists; afterwards the name is gone.
Result<os::Descriptor> accept_one_client(std::string_view session_id, const std::stop_token& cancel);
// Tries until the server is there.
Result<os::Descriptor> connect_to_server(std::string_view session_id, const std::stop_token& cancel);
// For the name that a killed server has left.
void remove_pipe(std::string_view session_id);

Result<> send_message(const os::Descriptor& pipe, std::string_view message, const std::stop_token& cancel);
// A message of any other size is a failure.
Result<std::string> receive_message(const os::Descriptor& pipe, std::size_t size,
                                    const std::stop_token& cancel);

}  // namespace tavix::skerv
