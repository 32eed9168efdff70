// The tray icon through libayatana-appindicator3: a StatusNotifierItem with its menu exported
// over D-Bus. The indicator protocol gives no click of the icon itself; the host opens the menu.
#include "platform/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "core/threads.h"
#include "platform/linux/gtk_shell.h"

namespace kavel::platform {
namespace {

constexpr const char* kIconName = "kavel-tray";

struct Tray {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  TrayMenuHandler on_menu;
  TrayIconHandler on_icon;
  std::vector<std::unique_ptr<std::string>> item_ids;
  std::map<std::string, GtkWidget*, std::less<>> items;
};

Tray* g_tray = nullptr;  // main thread only

// The indicator reads its icon from a file: the default icon is written to the user's runtime
// folder under a fixed name.
std::expected<std::filesystem::path, std::string> write_icon(const std::string& png) {
  std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / "kavel" / "tray";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected(fmt::format("Failed to create {}: {}", dir.string(), error.message()));
  std::filesystem::path file = dir / (std::string(kIconName) + ".png");
  std::filesystem::path temporary = dir / (std::string(kIconName) + ".png.tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!out) return std::unexpected(fmt::format("Failed to write {}", temporary.string()));
  }
  std::filesystem::rename(temporary, file, error);
  if (error) return std::unexpected(fmt::format("Failed to write {}: {}", file.string(), error.message()));
  return dir;
}

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* tray = static_cast<Tray*>(g_object_get_data(G_OBJECT(data), "kavel-tray"));
  const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(data), "kavel-item-id"));
  if (tray == nullptr || id == nullptr || !tray->on_menu) return;
  try {
    tray->on_menu(*id);
  } catch (...) {
    report_current_exception();
  }
}

GtkWidget* build_menu(Tray& tray, const std::vector<TrayMenuItem>& items) {
  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& item : items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    tray.item_ids.push_back(std::make_unique<std::string>(item.id));
    g_object_set_data(G_OBJECT(entry), "kavel-tray", &tray);
    g_object_set_data(G_OBJECT(entry), "kavel-item-id", tray.item_ids.back().get());
    g_signal_connect(entry, "activate", G_CALLBACK(on_item_activate), entry);
    tray.items[item.id] = entry;
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
  }
  gtk_widget_show_all(menu);
  return menu;
}

}  // namespace


std::expected<void, std::string> create_tray_icon(TrayIconSpec spec, TrayMenuHandler on_menu, TrayIconHandler on_icon) {
  if (!linux_layer::on_main_thread()) return std::unexpected("the tray icon must be created on the main thread");
  auto png = linux_layer::default_icon_png();
  if (!png) return std::unexpected("no default window icon");
  auto dir = write_icon(*png);
  if (!dir) return std::unexpected(dir.error());

  auto* tray = new Tray;  // lives as long as the icon: until the process ends
  tray->on_menu = std::move(on_menu);
  tray->on_icon = std::move(on_icon);
  tray->menu = build_menu(*tray, spec.menu);
  tray->indicator = app_indicator_new_with_path(spec.id.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                dir->c_str());
  if (tray->indicator == nullptr) return std::unexpected("the tray indicator could not be created");
  app_indicator_set_title(tray->indicator, spec.tooltip.c_str());
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  g_tray = tray;
  return {};
}

void set_tray_menu_item_text(const std::string& item_id, std::string text) {
  auto change = [item_id, text = std::move(text)] {
    if (g_tray == nullptr) return;
    // The indicator exports the menu and follows a label change on its own.
    if (auto found = g_tray->items.find(item_id); found != g_tray->items.end()) {
      gtk_menu_item_set_label(GTK_MENU_ITEM(found->second), text.c_str());
    }
  };
  if (linux_layer::on_main_thread()) {
    change();
  } else {
    (void)linux_layer::post_to_main(std::move(change));  // no loop, no menu to change
  }
}

}  // namespace kavel::platform
