/*
 * Makes the speech model and the voice state that uses it, then registers the voice commands.
 */
#include <tavix/os/environment.h>

#include "app/assembly.h"
#include "app/features.h"
#include "voice/voice_state.h"

namespace tavix::app {

void add_voice(Assembly& assembly) {
  constexpr std::string_view folder_name = "voice";
  // A distribution may ship the model beside the program.
  const auto program = os::own_executable();
  // For a program at /opt/app/tavix this is /opt/app/voice. If the program's path is unknown, only
  // this extra folder is dropped; the one in the data folder is still used.
  const auto shipped_folder = program ? std::optional(program->parent_path() / folder_name) : std::nullopt;
  auto& model = assembly.make<whisper::WhisperModel>(
      assembly.data_folder / folder_name, whisper::ModelSpec::built_in(assembly.deployment.voice_model_url),
      shipped_folder);
  auto& voice = assembly.make<voice::VoiceState>(model, assembly.workers.stopping());
  voice::add_voice_commands(assembly.commands, voice, model, assembly.http, assembly.events);
}

}  // namespace tavix::app
