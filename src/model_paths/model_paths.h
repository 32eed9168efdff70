#pragma once
// Where model files live: the per-user models folder, the places a model file is looked for, and
// how a model name from the settings or a command becomes the path of a file.
//
// How to use it:
//   - To load a model: `resolve_model_path(settings.model_name)` gives the file to open (a cloud
//     engine id comes back unchanged); it never fails, so a missing file shows when it is opened.
//   - To list or check the copies of one file: `model_file_candidates(file_name)`.
//   - To store a download: `models_dir()`.
// The default model's file name is kDefaultModelFileName (core/model_name.h). Nothing here reads
// the preferences; every call may come from any thread.
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/model_name.h"

namespace kavel {

// The per-user models folder: APPDATA/Kavel/models when APPDATA is set, else the "models"
// folder of the application configuration folder (both created when missing; a failure to
// create is ignored), else the relative path resources/models. Never fails.
std::filesystem::path models_dir();

// Where a model file called `file_name` may lie, in search order: the models folder, then
// <resource>/resources/models, <resource>/models, <cwd>/native/resources/models and
// <cwd>/resources/models (a folder the platform cannot report is skipped). Never empty: the
// models-folder path comes first.
std::vector<std::filesystem::path> model_file_candidates(const std::filesystem::path& file_name);

// The path of the model called `name`. A cloud engine id comes back unchanged. Otherwise the
// first existing one of: the models folder, <resource>/resources/models, <resource>/models,
// <cwd>/native/resources/models, <cwd>/resources/models, <config>/models, each joined with the
// name; when none exists, the models-folder path. A name that is not a valid model name
// (core/model_name.h) is looked up as the default model instead. Never fails.
std::filesystem::path resolve_model_path(std::string_view name);

}  // namespace kavel
