// Launch at login on Linux: an XDG autostart entry, kavel.desktop in the user's autostart
// folder, whose Exec runs the current executable with "--autostart".
#include "platform/autostart.h"

#include <glib.h>

#include <memory>
#include <system_error>

#include "platform/linux/desktop_entry.h"
#include "core/unicode.h"
#include "platform/linux/text.h"
#include "platform/paths.h"

namespace kavel::platform {
namespace {

constexpr const char* kGroup = "Desktop Entry";

std::expected<std::filesystem::path, std::string> autostart_file() {
  auto config = linux_layer::xdg_config_home();
  if (!config) return std::unexpected("no home folder: neither XDG_CONFIG_HOME nor HOME is usable");
  return *config / "autostart" / "kavel.desktop";
}

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::string write_error(const std::filesystem::path& file, GError* error) {
  std::string text = "Failed to write " + file.string() + ": " + (error ? error->message : "unknown error");
  if (error) g_error_free(error);
  return text;
}

// Writes the whole entry through a temporary file and a rename (g_key_file_save_to_file).
std::expected<void, std::string> write_entry(const std::filesystem::path& file, const std::string& exe) {
  std::error_code created;
  std::filesystem::create_directories(file.parent_path(), created);
  if (created) return std::unexpected("Failed to create " + file.parent_path().string() + ": " + created.message());
  std::unique_ptr<GKeyFile, KeyFileFree> entry(g_key_file_new());
  const std::string exec = linux_layer::desktop_exec_argument(exe) + " --autostart";
  g_key_file_set_string(entry.get(), kGroup, "Type", "Application");
  g_key_file_set_string(entry.get(), kGroup, "Name", "Kavel");
  g_key_file_set_string(entry.get(), kGroup, "Exec", exec.c_str());
  GError* error = nullptr;
  if (!g_key_file_save_to_file(entry.get(), file.c_str(), &error)) {
    return std::unexpected(write_error(file, error));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> enable_launch_at_login() {
  auto exe = executable_path();
  if (!exe) return std::unexpected(exe.error());
  // A desktop file is UTF-8; a path that is not cannot be written into it faithfully.
  if (!kavel::is_valid_utf8(exe->native())) {
    return std::unexpected("The executable path is not valid UTF-8: " + exe->string());
  }
  auto file = autostart_file();
  if (!file) return std::unexpected(file.error());
  return write_entry(*file, exe->native());
}

std::expected<void, std::string> disable_launch_at_login() {
  auto file = autostart_file();
  if (!file) return std::unexpected(file.error());
  std::error_code error;
  std::filesystem::remove(*file, error);
  if (error) return std::unexpected("Failed to remove " + file->string() + ": " + error.message());
  return {};
}

std::expected<bool, std::string> is_launch_at_login_enabled() {
  auto file = autostart_file();
  if (!file) return std::unexpected(file.error());
  std::error_code error;
  const bool present = std::filesystem::exists(*file, error);
  if (error) return std::unexpected("Failed to query " + file->string() + ": " + error.message());
  return present;
}

}  // namespace kavel::platform
