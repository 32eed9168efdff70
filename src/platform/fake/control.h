#pragma once
// Control hooks of the platform test doubles. Only tests (and kavel-ipc) include this.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foreground.h"
#include "platform/paths.h"

namespace kavel::platform::fake {

// Returns every double to its initial state; call between tests that script the fakes.
void reset_all();

// ---- Folders (platform/paths.h) ----
// Initially APPDATA is absent and every other folder fails with "<folder> not set in the fake
// platform". Pass a path to resolve, or std::unexpected("text") to fail with that text.
void reset_paths();
void set_appdata_dir(std::optional<std::filesystem::path> dir);
void set_app_config_dir(FolderResult dir);
void set_executable_path(FolderResult path);
void set_resource_dir(FolderResult dir);
void set_current_dir(FolderResult dir);
// How many folder queries (any function of paths.h) were made since the last reset.
std::size_t folder_query_count();

// ---- Credential store (platform/credentials.h) ----
// An in-memory store, initially empty.
void reset_credentials();
// The next operation fails with this text (kind Failed) and leaves the store unchanged.
void fail_next_credential_operation(std::string error);
// Every operation fails with this text until called again with std::nullopt.
void fail_credential_operations(std::optional<std::string> error);
void put_credential(std::string_view service, std::string_view user_name, std::string_view secret);
std::optional<std::string> stored_credential(std::string_view service, std::string_view user_name);
std::size_t credential_count();

// ---- Launch at login (platform/autostart.h) ----
// Initially not registered and not failing.
void reset_autostart();
void set_launch_at_login_registered(bool registered);
bool launch_at_login_registered();
// Every operation fails with this text until called again with std::nullopt.
void fail_launch_at_login(std::optional<std::string> error);

// ---- Foreground window (platform/foreground.h) ----
// Initially there is no foreground window: both queries find nothing.
void reset_foreground();
void set_foreground_process(std::optional<ForegroundProcess> process);
void set_foreground_window_title(std::optional<std::string> title);

// ---- Memory and processors (platform/system.h) ----
// Initially a working set of 123.5 MiB, 4 physical cores and 8 logical processors.
void reset_system();
void set_working_set_bytes(std::optional<std::uint64_t> bytes);
// How many times the working set was emptied since the last reset.
std::size_t empty_working_set_count();
void set_processor_counts(std::optional<unsigned> physical, unsigned logical);

}  // namespace kavel::platform::fake
