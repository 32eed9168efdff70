#include "models/internal/commands.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/log.h"
#include "model_paths/model_paths.h"
#include "models/internal/catalog.h"
#include "models/internal/download.h"
#include "models/models.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::optional<std::uint64_t> file_length(const fs::path& path) {
  std::error_code error;
  const auto length = fs::file_size(path, error);
  if (error) return std::nullopt;
  return length;
}

// Where the entry's installed file is. The bundled model does not ship with this build, so it
// counts as installed only where the engines would really find it (beside the executable or in
// the models folder); without it, it downloads into the models folder like any other entry.
fs::path installed_path(const fs::path& folder, const ModelInfo& model) {
  return model.is_bundled ? resolve_model_path(model.filename) : model_final_path(folder, model);
}

std::string active_model_name() {
  auto settings = settings_snapshot_or_none(find_settings_state());
  return settings ? settings->model_name : std::string(kDefaultModelFileName);
}

void fill_state(ModelInfo& model, const fs::path& folder, const ActiveDownloads& registry) {
  model.is_downloaded = false;
  model.is_downloading = false;
  model.is_paused = false;
  model.downloaded_bytes = 0;
  model.download_progress = 0.0F;
  if (const fs::path installed = installed_path(folder, model); file_exists(installed)) {
    model.is_downloaded = true;
    model.downloaded_bytes = file_length(installed).value_or(model.size_bytes);
    model.download_progress = 100.0F;
    return;
  }
  const fs::path partial = model_partial_path(folder, model);
  if (!file_exists(partial)) return;
  model.downloaded_bytes = file_length(partial).value_or(0);
  model.download_progress = capped_percentage(model.downloaded_bytes, model.size_bytes, 99.9F);
  model.is_downloading = registry.contains(model.id);
  model.is_paused = !model.is_downloading;
}

std::string unknown_model(std::string_view id) { return fmt::format("Unknown model ID: '{}'", id); }

// Raises one flag of a registered download; false when none is registered. The latest command
// wins: a start waiting for the worker to stop is dropped.
bool raise_flag(std::string_view id, std::atomic<bool> DownloadFlags::*flag) {
  auto registry = lock_active_downloads();
  const auto found = registry->find(id);
  if (found == registry->end()) return false;
  ((*found->second).*flag).store(true);
  found->second->start_again = false;
  return true;
}

CommandResult set_download_flag(const std::string& id, std::atomic<bool> DownloadFlags::*flag, std::string_view log_message) {
  if (!raise_flag(id, flag)) return std::unexpected(fmt::format("No active download found for model '{}'", id));
  log_info(kModelsLogTarget, log_message, {{"model_id", id}});
  return CommandReply(nullptr);
}

// When the deleted file was the active model, the active model goes back to the default.
void revert_active_model(const std::string& filename) {
  SettingsState* state = find_settings_state();
  if (state == nullptr) return;
  bool reverted = false;
  auto snapshot = change_settings(*state, [&](AppSettings& settings) {
    if (settings.model_name != filename) return;
    settings.model_name = kDefaultModelFileName;
    reverted = true;
  });
  if (!snapshot || !reverted) return;
  (void)save_settings(*snapshot);
  unload_whisper_model();
  log_info(kModelsLogTarget, fmt::format("Reverted active model to bundled default '{}'", kDefaultModelFileName));
}

constexpr ArgSpec kModelIdArgs[] = {{"modelId", ArgKind::String}};

CommandResult start_model_download(const CommandArgs& args) {
  const std::string& id = args.string("modelId");
  const auto catalog = builtin_model_catalog();
  const ModelInfo* model = find_model(catalog, id);
  if (model == nullptr) return std::unexpected(unknown_model(id));
  const fs::path folder = models_dir();
  if (model->is_bundled && file_exists(installed_path(folder, *model))) {
    return std::unexpected(std::string("Bundled model is already installed and does not require downloading"));
  }
  if (file_exists(model_final_path(folder, *model))) {
    log_info(kModelsLogTarget, "Model already fully downloaded on disk", {{"model", model->filename}});
    return CommandReply(nullptr);
  }
  auto flags = std::make_shared<DownloadFlags>();
  {
    // Test and insert under one hold: one worker, and one writer, per partial file.
    auto registry = lock_active_downloads();
    const auto [entry, inserted] = registry->try_emplace(model->id, flags);
    if (!inserted) {
      // A worker still running already does what is asked. One stopping on a pause or cancel
      // hands its entry to a new worker when it has ended, so this start is not lost.
      DownloadFlags& running = *entry->second;
      if (running.pause.load() || running.cancel.load()) running.start_again = true;
      return CommandReply(nullptr);
    }
  }
  auto started = spawn_download_worker(make_download_context(*model, folder, flags));
  if (!started) {
    auto registry = lock_active_downloads();
    registry->erase(model->id);
    return std::unexpected(fmt::format("Failed to spawn download thread: {}", started.error()));
  }
  return CommandReply(nullptr);
}

CommandResult pause_model_download(const CommandArgs& args) {
  return set_download_flag(args.string("modelId"), &DownloadFlags::pause, "Set pause flag for model download");
}

CommandResult cancel_model_download(const CommandArgs& args) {
  return set_download_flag(args.string("modelId"), &DownloadFlags::cancel, "Set cancel flag for model download");
}

CommandResult delete_model(const CommandArgs& args) {
  const std::string& id = args.string("modelId");
  const auto catalog = builtin_model_catalog();
  const ModelInfo* model = find_model(catalog, id);
  if (model == nullptr) return std::unexpected(unknown_model(id));
  if (model->is_bundled) return std::unexpected(std::string("Cannot delete bundled system model"));
  // A running worker stops first, so it can neither fail on its vanished partial file nor
  // install the model that is being deleted.
  raise_flag(model->id, &DownloadFlags::cancel);
  const fs::path folder = models_dir();
  const fs::path final_path = model_final_path(folder, *model);
  if (file_exists(final_path)) {
    std::error_code error;
    fs::remove(final_path, error);
    if (error) return std::unexpected(fmt::format("Failed to delete model file: {}", error.message()));
    log_info(kModelsLogTarget, "Deleted model file from disk", {{"model", model->filename}});
  }
  std::error_code ignored;
  fs::remove(model_partial_path(folder, *model), ignored);
  revert_active_model(model->filename);
  return CommandReply(nullptr);
}

}  // namespace

CommandResult cmd_list_available_models(const IpcArgs&) {
  const std::string active = active_model_name();
  const fs::path folder = models_dir();
  auto catalog = builtin_model_catalog();
  {
    auto registry = lock_active_downloads();
    for (auto& model : catalog) {
      model.is_active = model.filename == active;
      fill_state(model, folder, *registry);
    }
  }
  CommandReply reply = CommandReply::array();
  for (const auto& model : catalog) reply.push_back(model_info_json(model));
  return reply;
}

std::span<const CommandSpec> models_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"list_available_models", nullptr, Exec::Sync, cmd_list_available_models},
      {"start_model_download", nullptr, Exec::Sync, with_args<kModelIdArgs, start_model_download>},
      {"pause_model_download", nullptr, Exec::Sync, with_args<kModelIdArgs, pause_model_download>},
      {"cancel_model_download", nullptr, Exec::Sync, with_args<kModelIdArgs, cancel_model_download>},
      {"delete_model", nullptr, Exec::Sync, with_args<kModelIdArgs, delete_model>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
