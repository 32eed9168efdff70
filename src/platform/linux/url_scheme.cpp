// A URL scheme on Linux: a hidden desktop entry "kavel-url-<scheme>.desktop" in the user's
// applications folder whose Exec runs the current executable with the link, declared as the
// handler of x-scheme-handler/<scheme>, and made the user's default for it (mimeapps.list).
#include "platform/url_scheme.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "core/unicode.h"
#include "platform/linux/desktop_entry.h"

namespace kavel::platform {
namespace {

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};

std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !g_ascii_isalpha(scheme.front())) return false;
  for (char c : scheme) {
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::expected<void, std::string> write_entry(const std::filesystem::path& file, const std::string& exe,
                                             const std::string& mime_type) {
  std::error_code created;
  std::filesystem::create_directories(file.parent_path(), created);
  if (created) return std::unexpected(fmt::format("Failed to create {}: {}", file.parent_path().string(), created.message()));
  std::unique_ptr<GKeyFile, KeyFileFree> entry(g_key_file_new());
  const char* group = "Desktop Entry";
  g_key_file_set_string(entry.get(), group, "Type", "Application");
  g_key_file_set_string(entry.get(), group, "Name", "Kavel");
  g_key_file_set_string(entry.get(), group, "Exec", (linux_layer::desktop_exec_argument(exe) + " %u").c_str());
  g_key_file_set_string(entry.get(), group, "MimeType", (mime_type + ";").c_str());
  g_key_file_set_boolean(entry.get(), group, "NoDisplay", TRUE);
  g_key_file_set_boolean(entry.get(), group, "Terminal", FALSE);
  GError* error = nullptr;
  // Written through a temporary file and a rename.
  if (!g_key_file_save_to_file(entry.get(), file.c_str(), &error)) {
    return std::unexpected(fmt::format("Failed to write {}: {}", file.string(), take_error(error)));
  }
  return {};
}

std::expected<void, std::string> make_default(const std::string& desktop_id, const std::filesystem::path& file,
                                              const std::string& mime_type) {
  GDesktopAppInfo* info = g_desktop_app_info_new(desktop_id.c_str());
  if (info == nullptr) return std::unexpected(fmt::format("{} is not found among the applications", file.string()));
  GError* error = nullptr;
  const bool done = g_app_info_set_as_default_for_type(G_APP_INFO(info), mime_type.c_str(), &error);
  g_object_unref(info);
  if (!done) return std::unexpected(fmt::format("Failed to make {} the handler of {}: {}", desktop_id, mime_type, take_error(error)));
  return {};
}

}  // namespace

std::expected<void, std::string> register_url_scheme(std::string_view scheme) {
  if (!valid_scheme(scheme)) return std::unexpected(fmt::format("invalid URL scheme: {}", scheme));
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(fmt::format("Failed to get the executable path: {}", error.message()));
  // A desktop file is UTF-8; a path that is not cannot be written into it faithfully.
  if (!kavel::is_valid_utf8(exe.native())) {
    return std::unexpected(fmt::format("The executable path is not valid UTF-8: {}", exe.string()));
  }
  const std::string desktop_id = fmt::format("kavel-url-{}.desktop", scheme);
  const std::string mime_type = fmt::format("x-scheme-handler/{}", scheme);
  const std::filesystem::path file = std::filesystem::path(g_get_user_data_dir()) / "applications" / desktop_id;
  if (auto written = write_entry(file, exe.string(), mime_type); !written) return written;
  return make_default(desktop_id, file, mime_type);
}

}  // namespace kavel::platform
