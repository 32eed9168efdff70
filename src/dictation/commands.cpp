#include <vector>

#include "core/command.h"
#include "core/model_name.h"
#include "dictation/dictation.h"
#include "model_paths/model_paths.h"

namespace kavel {
namespace {

constexpr ArgSpec kTranscribeAudioArgs[] = {{"samples", ArgKind::F32Array}, {"modelName", ArgKind::OptString}};

CommandResult transcribe_audio(const CommandArgs& args) {
  const std::string model_name = args.optional_string("modelName").value_or(std::string(kDefaultModelFileName));
  if (auto checked = check_model_name(model_name); !checked) return std::unexpected(std::move(checked.error()));
  if (auto submitted = submit_transcription_job(args.f32_array("samples"), resolve_model_path(model_name).string());
      !submitted) {
    return std::unexpected(std::move(submitted.error()));
  }
  return CommandReply(nullptr);
}

}  // namespace

std::span<const CommandSpec> dictation_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"trigger_transcribe_audio", nullptr, Exec::Sync, with_args<kTranscribeAudioArgs, transcribe_audio>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
