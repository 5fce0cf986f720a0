/*
 * Joins voice input to the application: the assembly makes the model and the recording state, and
 * the commands work on both.
 */
#include "voice/add_voice.h"

#include "assembly/assembly.h"
#include "voice/voice_state.h"

namespace tavix::voice {

void add_voice(Assembly& assembly) {
  constexpr std::string_view folder_name = "voice";
  // A distribution may ship the model beside the program.
  auto& model = assembly.make<whisper::WhisperModel>(
      assembly.data_folder / folder_name, whisper::ModelSpec::built_in(assembly.deployment.voice_model_url),
      assembly.program.parent_path() / folder_name);
  // The token reaches the transcription, so that quitting can interrupt it.
  auto& voice = assembly.make<VoiceState>(model, assembly.workers.stopping());
  add_voice_commands(assembly.commands, voice, model, assembly.http, assembly.events);
}

}  // namespace tavix::voice
