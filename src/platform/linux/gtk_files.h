#pragma once
// Files handed to the front end by the desktop: paths dropped on a window's web view, the
// native open-file dialog behind "plugin:dialog|open", and the save dialog of platform/dialogs.h.
// Internal to the GTK shell; main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/linux/shell_state.h"

namespace kavel::platform::linux_layer {

// The event a drop of files on a page sends to the pages: {"paths": [...], "position": {x, y}},
// paths absolute (as page_path gives them), position in the view's logical pixels.
inline constexpr std::string_view kFileDropEvent = "shell://drag-drop";

// Watches `view` for dropped files; the page still receives its own drop events.
void watch_file_drops(GtkWidget* view);

// Shows the open-file dialog over `parent`. `args_json` holds the options {title, multiple,
// directory, defaultPath, filters: [{name, extensions}]} (every member optional), as the object
// itself or in its member "options". The reply is null when the user cancels, else the chosen
// path, or the array of paths when `multiple` is set (each as page_path gives it).
void open_file_dialog(GtkWindow* parent, std::string_view args_json, CallReply reply);

// Shows the save dialog over `parent` (may be null) and hands the chosen path, or none when the
// user cancels, to `done`.
void save_file_dialog(GtkWindow* parent, const SaveDialog& request, std::function<void(std::optional<std::string>)> done);

}  // namespace kavel::platform::linux_layer
