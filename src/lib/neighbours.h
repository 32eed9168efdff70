#pragma once
// Stand-ins for the services of the modules that are not linked into the shell yet (settings,
// capture and hotkeys, tray, power monitor, URL scheme, sign-in, MCP server). Each keeps the name
// and the contract of the operation it stands for and is dropped when the owning module arrives:
// the set-up hook then includes that module's header instead. Until then each reports honestly
// that the service is missing, so the set-up hook's log says what did not start.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavel {

// The seven preference values the set-up hook keeps from the loaded settings.
struct StartupCopies {
  std::string hotkey = "Ctrl+Alt+Space";
  bool onboarding_completed = false;
  bool mcp_server_enabled = true;
  std::uint16_t mcp_port = 8767;
  std::string overlay_position = "bottom_center";
  std::optional<std::string> mic_device;
  bool auto_stop_silence = false;
};

// Registers the capture state (AudioState) and the sign-in state (AuthState), in that order.
void register_shared_states();
// Loads settings.json (or the defaults), fills in the default microphone and takes the copies.
StartupCopies settle_startup_settings();
// Registers the loaded record as SettingsState (a record registered before stays).
void register_settings_state();
// Whether the managed states are registered with the application.
bool settings_state_registered();
bool auth_state_registered();
bool audio_state_registered();
std::expected<void, std::string> ensure_warm_stream(const std::optional<std::string>& device, bool auto_stop);
std::expected<void, std::string> create_tray();
std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey);
void keyboard_hook_thread();
void reregister_all_shortcuts();
void run_power_monitor();
std::expected<void, std::string> register_url_scheme(std::string_view scheme);
std::expected<nlohmann::json, std::string> handle_auth_deep_link(std::string_view link);
void restore_session();
std::expected<void, std::string> start_mcp_server(std::uint16_t port);

}  // namespace kavel
