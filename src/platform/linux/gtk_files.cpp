// Dropped files and the open-file dialog on GTK 3.
#include "platform/linux/gtk_files.h"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/linux/text.h"
#include "platform/shell.h"

namespace kavel::platform::linux_layer {
namespace {

constexpr std::string_view kTarget = kShellTarget;

// ---- drops ------------------------------------------------------------------------------------

// What WebKit has fetched of the drag in progress. WebKit asks for the drag's data while the
// pointer moves, so the paths usually arrive before the drop; when they have not, the drop
// waits for them.
struct DropWatch {
  GdkDragContext* context = nullptr;  // identity only: the drag the paths belong to
  std::vector<std::string> paths;
  bool dropped = false;
  int x = 0;
  int y = 0;
};

std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    gchar* filename = g_filename_from_uri(*uri, nullptr, nullptr);  // null for other than file:
    if (filename == nullptr) continue;
    paths.push_back(page_path(filename));
    g_free(filename);
  }
  g_strfreev(uris);
  return paths;
}

void send_drop(DropWatch& watch) {
  nlohmann::json payload{{"paths", watch.paths}, {"position", {{"x", watch.x}, {"y", watch.y}}}};
  if (auto sent = emit_event(kFileDropEvent, payload.dump()); !sent) {
    log_warn(kTarget, "Dropped files could not be handed to the page", {{"error", sent.error()}});
  }
  // Later data of the same drag is no new drop.
  watch.paths.clear();
  watch.dropped = false;
}

void start_drag(DropWatch& watch, GdkDragContext* context) {
  if (watch.context == context) return;
  watch = DropWatch{};
  watch.context = context;
}

void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer user) {
  auto& watch = *static_cast<DropWatch*>(user);
  start_drag(watch, context);
  auto paths = local_paths(data);
  if (paths.empty()) return;
  watch.paths = std::move(paths);
  if (watch.dropped) send_drop(watch);
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer user) {
  auto& watch = *static_cast<DropWatch*>(user);
  start_drag(watch, context);
  watch.dropped = true;
  watch.x = x;
  watch.y = y;
  if (!watch.paths.empty()) send_drop(watch);
  return FALSE;  // WebKit goes on with the page's own drop
}

// ---- the open-file dialog ------------------------------------------------------------------------

struct DialogRequest {
  GtkFileChooserNative* dialog = nullptr;
  CallReply reply;
  bool multiple = false;
};

std::string text_member(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag_member(const nlohmann::json& options, const char* key) {
  auto it = options.find(key);
  return it != options.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& entry : *filters) {
    if (!entry.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_member(entry, "name").c_str());
    if (auto extensions = entry.find("extensions"); extensions != entry.end() && extensions->is_array()) {
      for (const auto& extension : *extensions) {
        if (extension.is_string()) gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

nlohmann::json chosen_paths(GtkFileChooser* chooser, bool multiple) {
  nlohmann::json paths = nlohmann::json::array();
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.push_back(page_path(static_cast<const char*>(item->data)));
  }
  g_slist_free_full(names, g_free);
  if (multiple) return paths;
  return paths.empty() ? nlohmann::json() : paths.front();
}

void on_dialog_response(GtkNativeDialog*, gint response, gpointer user) {
  std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(user));
  nlohmann::json answer;  // null: cancelled
  if (response == GTK_RESPONSE_ACCEPT) answer = chosen_paths(GTK_FILE_CHOOSER(request->dialog), request->multiple);
  request->reply(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  g_object_unref(request->dialog);
}

// ---- the save dialog ------------------------------------------------------------------------------

struct SaveRequest {
  GtkFileChooserNative* dialog = nullptr;
  std::function<void(std::optional<std::string>)> done;
};

void on_save_response(GtkNativeDialog*, gint response, gpointer user) {
  std::unique_ptr<SaveRequest> request(static_cast<SaveRequest*>(user));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(request->dialog))) {
      chosen = name;
      g_free(name);
    }
  }
  g_object_unref(request->dialog);
  request->done(std::move(chosen));
}

}  // namespace

void save_file_dialog(GtkWindow* parent, const SaveDialog& request, std::function<void(std::optional<std::string>)> done) {
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(request.title.c_str(), parent,
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  gtk_file_chooser_set_current_name(chooser, request.file_name.c_str());
  if (!request.extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, ("*." + request.extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pending = new SaveRequest{dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void watch_file_drops(GtkWidget* view) {
  auto* watch = new DropWatch;
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), watch);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), watch);
  g_object_weak_ref(G_OBJECT(view), [](gpointer data, GObject*) { delete static_cast<DropWatch*>(data); }, watch);
}

void open_file_dialog(GtkWindow* parent, std::string_view args_json, CallReply reply) {
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  nlohmann::json options = nlohmann::json::object();
  if (args.is_object()) options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
  const bool directory = flag_member(options, "directory");
  std::string title = text_member(options, "title");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? (directory ? "Open Folder" : "Open File") : title.c_str(), parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  auto* request = new DialogRequest{dialog, std::move(reply), flag_member(options, "multiple")};
  gtk_file_chooser_set_select_multiple(chooser, request->multiple);
  if (std::string start = text_member(options, "defaultPath"); !start.empty()) {
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
  }
  add_filters(chooser, options);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace kavel::platform::linux_layer
