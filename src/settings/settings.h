#pragma once
// The settings module: the application's one preferences record (AppSettings), the state that
// holds it for the running process, settings.json on disk, the per-user storage folders and
// secrets, and the setter commands the windows call.
//
// How to use it:
//   - At start-up the application loads settings.json once (`load_settings`) into the
//     process-wide SettingsState and registers it (`register_settings_state`).
//   - Readers copy the record (`settings_snapshot_or_none(find_settings_state())`) and never hold
//     the lock while working.
//   - Commands change the record through `change_and_save` (or a declared setter table), which
//     saves settings.json through a temporary file and a rename and tells the windows with
//     "settings-updated"; code outside a command uses `change_settings_and_notify`.
//   - Model and data folders, and the secrets kept in the credential store, are reached through
//     the storage calls (`models_dir`, `resolve_model_path`, ...).
// Every call may come from any thread; the state's own lock orders them. Log target
// "kavel_lib::settings".
#include "settings/internal/app_settings.h"
#include "settings/internal/commands.h"
#include "settings/internal/events.h"
#include "settings/internal/persistence.h"
#include "settings/internal/setter.h"
#include "settings/internal/settings_json.h"
#include "settings/internal/state.h"
#include "settings/internal/storage.h"
