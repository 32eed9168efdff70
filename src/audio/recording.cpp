#include "audio/internal/recording.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>

#include "audio/internal/capture.h"
#include "audio/internal/processor.h"
#include "audio/internal/wav.h"
#include "core/clock.h"
#include "core/file_io.h"
#include "core/log.h"
#include "platform/audio_capture.h"
#include "platform/dialogs.h"
#include "platform/paths.h"

namespace kavel {
namespace {

// How long a start waits for an ending session to take its recording: the 250 ms tail and the
// finalisation, with room to spare.
constexpr auto kHandoverWait = std::chrono::seconds(1);

std::vector<float> copy_of(const std::deque<float>& samples) { return {samples.begin(), samples.end()}; }

// Claims the switch for a new recording: false when one is already running.
bool switch_recording_on(AudioState& audio, bool auto_stop, std::uint64_t owner_session) {
  auto& handover = *audio.handover;
  std::unique_lock lock(handover.mutex);
  handover.changed.wait_for(lock, kHandoverWait, [&] { return !handover.ending; });
  if (audio.is_recording->load()) return false;
  // The processor picks these up before it sees the flag, so no packet of the new recording is
  // judged with the previous recording's auto-stop state.
  audio.recording_start->auto_stop.store(auto_stop);
  audio.recording_start->generation.fetch_add(1);
  audio.is_recording->store(true);
  handover.owner_session = owner_session;
  return true;
}

void disown_recording(AudioState& audio) {
  std::lock_guard lock(audio.handover->mutex);
  audio.handover->owner_session.reset();
}

void seed_recording(AudioState& audio) {
  std::vector<float> seed;
  if (auto preroll = audio.preroll->lock()) seed = copy_preroll_tail(**preroll);
  auto recording = audio.recording->lock();
  if (!recording) return;
  (*recording)->clear();
  if (seed.empty()) return;
  log_info(kAudioLogTarget, "Pre-seeded recording buffer with 500ms pre-roll audio",
           {{"samples", std::to_string(seed.size())}});
  (*recording)->insert((*recording)->end(), seed.begin(), seed.end());
}

std::string recording_file_name() { return fmt::format("kavel_recording_{}.wav", unix_seconds_now()); }

// The name the save dialog proposes says when, the way a person reads it (local time; no colons,
// which some file systems refuse).
std::string readable_recording_file_name() {
  return fmt::format("Kavel recording {:%Y-%m-%d %H-%M-%S}.wav", fmt::localtime(WallClock::to_time_t(wall_now())));
}

std::filesystem::path current_folder() {
  auto folder = platform::current_dir();
  return folder ? *folder : std::filesystem::path(".");
}

std::filesystem::path default_recording_path() { return current_folder() / recording_file_name(); }

constexpr ArgSpec kStartRecordingArgs[] = {{"deviceName", ArgKind::OptString}, {"autoStop", ArgKind::OptBool}};
constexpr ArgSpec kSaveRecordingArgs[] = {{"path", ArgKind::OptString}};

CommandResult start_recording(const CommandArgs& args) {
  if (auto begun = begin_recording(*find_audio_state(), args.optional_string("deviceName"),
                                   args.optional_flag("autoStop").value_or(false));
      !begun) {
    return std::unexpected(begun.error());
  }
  return nullptr;
}

CommandResult cmd_stop_recording(const IpcArgs&) {
  finalize_recording(*find_audio_state());
  return nullptr;
}

CommandResult cmd_list_input_devices(const IpcArgs&) {
  auto devices = list_input_devices();
  if (!devices) return std::unexpected(devices.error());
  CommandReply reply = CommandReply::array();
  for (const auto& device : *devices) reply.push_back({{"name", device.name}, {"is_default", device.is_default}});
  return reply;
}

CommandResult save_recording(const CommandArgs& args) {
  auto saved = save_last_recording(*find_audio_state(), args.optional_string("path"));
  if (!saved) return std::unexpected(saved.error());
  return *saved;
}

CommandResult cmd_choose_recording_path(const IpcArgs&) {
  const std::filesystem::path suggested = suggested_recording_path();
  auto chosen = platform::choose_save_path({.title = "Save the last recording",
                                            .parent_window = "settings",
                                            .folder = suggested.parent_path(),
                                            .file_name = suggested.filename().string(),
                                            .filter_name = "WAV audio",
                                            .extension = "wav"});
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (!*chosen) return nullptr;
  return (*chosen)->string();
}

}  // namespace

std::filesystem::path suggested_recording_path() {
  const std::string name = readable_recording_file_name();
  std::error_code error;
  if (auto music = platform::music_dir(); music && std::filesystem::is_directory(*music, error)) return *music / name;
  if (auto home = platform::home_dir()) return *home / name;
  return current_folder() / name;
}

std::expected<void, std::string> begin_recording(AudioState& audio, const std::optional<std::string>& device_name,
                                                 bool auto_stop, std::uint64_t owner_session) {
  if (!switch_recording_on(audio, auto_stop, owner_session)) {
    log_warn(kAudioLogTarget, "Recording is already running");
    return {};
  }
  if (auto warm = ensure_warm_stream(audio, device_name); !warm) {
    disown_recording(audio);
    return warm;
  }
  seed_recording(audio);
  log_info(kAudioLogTarget, "Audio recording active with 0ms startup latency");
  return {};
}

bool recording_is_on(const AudioState& audio) { return audio.is_recording->load(); }

void finalize_recording(AudioState& audio) {
  if (!audio.is_recording->exchange(false)) return;
  (void)emit_audio_level(0.0f);
  std::size_t n = 0;
  if (auto recording = audio.recording->lock()) n = (*recording)->size();
  log_info(kAudioLogTarget, "Recording session finalized; warm background stream remains active",
           {{"samples", std::to_string(n)}, {"duration_secs", fmt::format("{}", static_cast<float>(n) / 16000.0f)}});
}

std::vector<float> take_recorded_samples(AudioState& audio) {
  auto recording = audio.recording->lock();
  if (!recording) return {};
  return copy_of(**recording);
}

bool claim_session_recording(AudioState& audio, std::uint64_t serial) {
  std::lock_guard lock(audio.handover->mutex);
  if (audio.handover->owner_session != serial) return false;
  audio.handover->owner_session.reset();
  audio.handover->ending = true;
  return true;
}

std::vector<float> hand_over_session_recording(AudioState& audio, bool claimed) {
  if (!claimed) return {};
  std::vector<float> samples = take_recorded_samples(audio);
  {
    std::lock_guard lock(audio.handover->mutex);
    audio.handover->ending = false;
  }
  audio.handover->changed.notify_all();
  return samples;
}

std::expected<std::vector<InputDeviceInfo>, std::string> list_input_devices() {
  const auto default_device = platform::default_capture_device();
  auto devices = platform::list_capture_devices();
  if (!devices) return std::unexpected(fmt::format("Failed to query input devices: {}", devices.error()));
  std::vector<InputDeviceInfo> infos;
  for (const auto& device : *devices) infos.push_back({device.name, default_device && default_device->name == device.name});
  log_info(kAudioLogTarget, "Enumerated audio input devices", {{"count", std::to_string(infos.size())}});
  return infos;
}

std::expected<std::string, std::string> save_last_recording(AudioState& audio, const std::optional<std::string>& path) {
  std::vector<float> samples;
  {
    auto recording = audio.recording->lock();
    if (!recording) return std::unexpected(std::string(PoisonError<int>::what()));
    if (!(*recording)->empty()) {
      samples = copy_of(**recording);
    } else {
      auto preroll = audio.preroll->lock();
      if (!preroll) return std::unexpected(std::string(PoisonError<int>::what()));
      samples.assign((*preroll)->ring.begin(), (*preroll)->ring.end());
    }
  }
  if (samples.empty()) return std::unexpected(std::string("No recorded audio available to save"));
  const std::filesystem::path target = path ? std::filesystem::path(*path) : default_recording_path();
  if (auto written = write_file_atomically(target, encode_wav_16k_mono(samples)); !written) {
    const auto& error = written.error();
    return std::unexpected(error.step == FileWriteStep::Create
                               ? fmt::format("Failed to create WAV file: {}", error.message)
                               : fmt::format("Failed to finalize WAV file: {}", error.message));
  }
  log_info(kAudioLogTarget, "Saved last recording to WAV",
           {{"path", target.string()}, {"samples", std::to_string(samples.size())}});
  return target.string();
}

std::span<const CommandSpec> audio_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"list_input_devices", audio_state_registered, Exec::Sync, cmd_list_input_devices},
      {"start_recording", audio_state_registered, Exec::Sync, with_args<kStartRecordingArgs, start_recording>},
      {"stop_recording", audio_state_registered, Exec::Sync, cmd_stop_recording},
      {"save_last_recording", audio_state_registered, Exec::Sync, with_args<kSaveRecordingArgs, save_recording>},
      // Async: it waits for the user's answer in the save dialog.
      {"choose_recording_path", nullptr, Exec::Async, cmd_choose_recording_path},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
