#include "tray/tray.h"
#include "tray/internal/handlers.h"

#include <atomic>
#include <string>

#include "core/log.h"
#include "platform/shell.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr std::string_view kSettingsWindow = "settings";
constexpr std::string_view kPauseItem = "pause_resume";

std::string pause_item_text(bool paused) { return paused ? "Resume Dictation" : "Pause Dictation"; }

// The pause item says what choosing it will do; it follows `is_paused` once the icon exists.
std::atomic<bool> g_created{false};
std::atomic<bool> g_shown_paused{false};

void show_and_focus_settings() {
  if (!platform::window_exists(kSettingsWindow)) return;
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

// The pause item acts on the preference the dictation path reads, through the same command as
// the front end's switch, and tells the front end, which would otherwise show a stale state.
void toggle_pause_from_tray() {
  SettingsState* state = find_settings_state();
  if (state == nullptr) {
    log_warn(kTrayLogTarget, "Tray menu: 'Pause/Resume' unavailable", {{"error", "settings are not loaded"}});
    return;
  }
  const IpcPayload no_arguments = nlohmann::json::object();
  CommandResult paused = cmd_toggle_pause(*state, IpcArgs{"toggle_pause", no_arguments});
  if (!paused) {
    log_warn(kTrayLogTarget, "Tray menu: 'Pause/Resume' failed", {{"error", paused.error()}});
    return;
  }
  log_info(kTrayLogTarget, "Tray menu: 'Pause/Resume' toggled", {{"paused", paused->dump()}});
  if (auto current = settings_snapshot_or_none(state)) {
    if (auto sent = emit_settings_updated(std::move(*current)); !sent) {
      log_warn(kTrayLogTarget, "Failed to send settings-updated after the tray's pause toggle", {{"error", sent.error()}});
    }
  }
}

}  // namespace

std::expected<void, std::string> create_tray() {
  const auto settings = settings_snapshot_or_none(find_settings_state());
  const bool paused = settings && settings->is_paused;
  platform::TrayIconSpec spec{std::string(kTrayId),
                              "Kavel",
                              {{"open_settings", "Open Kavel"},
                               {std::string(kPauseItem), pause_item_text(paused)},
                               {"quit", "Quit Kavel"}}};
  if (!platform::has_default_window_icon()) return std::unexpected("Default window icon not available for tray");
  g_shown_paused.store(paused);
  auto created = platform::create_tray_icon(
      std::move(spec), [](const std::string& id) { on_tray_menu_event(id); }, on_tray_icon_event);
  if (!created) return std::unexpected(created.error());
  g_created.store(true);
  log_info(kTrayLogTarget, "System tray initialized successfully");
  return {};
}

void tray_follow_settings(const AppSettings& settings) {
  if (!g_created.load() || g_shown_paused.exchange(settings.is_paused) == settings.is_paused) return;
  platform::set_tray_menu_item_text(std::string(kPauseItem), pause_item_text(settings.is_paused));
}

void on_tray_icon_event(const platform::TrayIconEvent& event) {
  const bool left_release = event.kind == platform::TrayIconEventKind::Click &&
                            event.button == platform::TrayMouseButton::Left && event.button_up;
  if (!left_release || !platform::window_exists(kSettingsWindow)) return;
  auto visible = platform::is_window_visible(kSettingsWindow);
  if (visible && *visible) {
    (void)platform::hide_window(kSettingsWindow);
  } else {
    show_and_focus_settings();
  }
}

void on_tray_menu_event(std::string_view item_id) {
  if (item_id == "open_settings") {
    log_info(kTrayLogTarget, "Tray menu: 'Open Kavel' clicked");
    show_and_focus_settings();
  } else if (item_id == kPauseItem) {
    toggle_pause_from_tray();
  } else if (item_id == "quit") {
    log_info(kTrayLogTarget, "Tray menu: 'Quit' selected. Terminating application gracefully.");
    platform::exit_app(0);
  }
}

}  // namespace kavel
