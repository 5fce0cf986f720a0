// A command's argument that names a per-call channel which the page opened, and the record that the command
// sends on it: the bindings type it as `Channel<Message>`, so that the page opens the channel for that
// record.
#pragma once

#include <string>
#include <utility>

#include <tavix/json/codec.h>

namespace tavix::ipc {

template <typename Message>
struct Channel {
  std::string id;
};

}  // namespace tavix::ipc

template <typename Message>
struct tavix::json::Codec<tavix::ipc::Channel<Message>> {
  static Result<> read(Reader& reader, ipc::Channel<Message>& value) {
    return Codec<std::string>::read(reader, value.id);
  }
  static void write(Writer& writer, const ipc::Channel<Message>& value) {
    Codec<std::string>::write(writer, value.id);
  }
  static std::string typescript(TypeScript& types) {
    return "Channel<" + Codec<Message>::typescript(types) + ">";
  }
};
