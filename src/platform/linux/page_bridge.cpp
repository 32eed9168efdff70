// The GTK shell's page bridge: the embedded front end served under the app:// origin with its
// content-security policy, calls from pages (the shell's own commands and the application's)
// answered with JSON, events to every page, the navigation policy and the automation hook the
// page tests use.
#include <libsoup/soup.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/linux/gtk_files.h"
#include "platform/linux/shell_state.h"
#include "platform/opener.h"
#include "platform/shell.h"

namespace kavel::platform::linux_layer {
namespace {

constexpr const char* kSchemeName = "app";
constexpr const char* kOrigin = "app://localhost/";
constexpr const char* kMessageHandler = "kavel";

// ---- the app:// origin ------------------------------------------------------------------------

std::string request_path(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string text = path != nullptr ? path : "";
  if (text.empty() || text == "/") return "/index.html";
  return text;
}

// The label of the window whose view asks; empty for a view that is none of the windows'.
std::string window_label_of(WebKitWebView* view) {
  Shell* s = shell();
  if (s == nullptr || view == nullptr || !s->windows_built.load(std::memory_order_acquire)) return {};
  for (const auto& window : s->windows) {
    if (window->view == view) return window->config.label;
  }
  return {};
}

// The file at `path` as the page of window `label` gets it: the application's own document for
// that window where it gives one, else the embedded file.
std::optional<ShellAsset> find_asset(const std::string& path, std::string_view label) {
  Shell* s = shell();
  std::optional<ShellAsset> asset;
  if (s == nullptr) return asset;
  guarded([&] {
    if (s->config.page_asset) asset = s->config.page_asset(path, label);
    if (!asset && s->config.asset) {
      if (auto found = s->config.asset(path)) asset = std::move(*found);
    }
  });
  return asset;
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  Shell* s = shell();
  std::string path = request_path(request);
  std::optional<ShellAsset> asset = find_asset(path, window_label_of(webkit_uri_scheme_request_get_web_view(request)));
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* bytes = g_bytes_new(asset->body.data(), asset->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->body.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  if (!s->config.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", s->config.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- automation (WebDriver) ------------------------------------------------------------------

// The page tests drive the real windows through WebKitWebDriver, which starts the program with
// WEBKIT_INSPECTOR_SERVER set. Both are needed, so a stray variable alone never opens the views
// to another process.
bool automation_requested() {
  static const bool requested = [] {
    const char* flag = std::getenv("KAVEL_AUTOMATION");
    const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
    return flag != nullptr && std::string_view(flag) == "1" && server != nullptr && *server != '\0';
  }();
  return requested;
}

// A driver session asks for a browsing context: it gets the main window's view (the first one
// configured: settings); the other windows' views are its further window handles.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
  Shell* s = shell();
  if (s == nullptr || !s->windows_built.load(std::memory_order_acquire) || s->windows.empty()) return nullptr;
  return s->windows.front()->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  // The driver matches the capability browserName against this name.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "kavel");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
  log_info(kShellTarget, "Automation session started");
}

void allow_automation(WebKitWebContext* ctx) {
  if (!automation_requested()) return;
  log_warn(kShellTarget, "Automation mode is on: a WebDriver client can control the windows",
           {{"inspector_server", std::getenv("WEBKIT_INSPECTOR_SERVER")}});
  webkit_web_context_set_automation_allowed(ctx, TRUE);
  g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

WebKitWebContext* web_context() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* ctx = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(ctx, kSchemeName, serve_asset, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, kSchemeName);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kSchemeName);
    allow_automation(ctx);
    return ctx;
  }();
  return context;
}

// ---- calls from pages ---------------------------------------------------------------------------

// The page side: window.__KAVEL__ with the window's label and invoke(). Replies come back as
// {"ok": value} or {"err": text}; a rejected call carries the error text itself.
std::string bridge_script(std::string_view label) {
  return fmt::format(R"JS((() => {{
  const label = {};
  const handler = window.webkit.messageHandlers.{};
  function invoke(cmd, args) {{
    let pending;
    try {{
      pending = handler.postMessage({{ cmd: String(cmd), args: args === undefined ? null : args }});
    }} catch (error) {{
      return Promise.reject(String(error));
    }}
    return pending.then((text) => {{
      const answer = JSON.parse(text);
      if ("err" in answer) throw answer.err;
      return answer.ok;
    }}, (error) => {{ throw (error && error.message) || String(error); }});
  }}
  Object.defineProperty(window, "__KAVEL__", {{ value: Object.freeze({{ label, invoke }}) }});
}})();)JS",
                     nlohmann::json(label).dump(), kMessageHandler);
}

void release_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

}  // namespace

struct CallReply::State {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::atomic<bool> answered{false};

  // Delivers on the main thread and releases the WebKit objects there.
  void deliver(std::string envelope) {
    WebKitScriptMessageReply* r = std::exchange(reply, nullptr);
    JSCContext* c = std::exchange(context, nullptr);
    auto send = [r, c, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(c, envelope.c_str());
      webkit_script_message_reply_return_value(r, value);
      g_object_unref(value);
      release_reply(r, c);
    };
    if (on_main_thread()) {
      send();
    } else if (!post_to_main(std::move(send))) {
      // The loop has ended and no page waits any more: let go of WebKit's objects all the same.
      release_reply(r, c);
    }
  }

  ~State() {
    // A call nobody answered must not leave the page waiting forever.
    if (!answered.exchange(true) && reply != nullptr) {
      deliver(nlohmann::json{{"err", "the call was dropped without a reply"}}.dump());
    }
  }
};

void CallReply::operator()(CallResult result) const {
  if (!state_ || state_->answered.exchange(true)) return;
  std::string envelope;
  if (result) {
    // The reply text goes through the parser so a malformed one cannot break the page's side.
    if (nlohmann::json::accept(*result)) {
      envelope = "{\"ok\":" + *result + "}";
    } else {
      envelope = nlohmann::json{{"err", "the command produced an invalid reply"}}.dump();
    }
  } else {
    envelope = nlohmann::json{{"err", result.error()}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  state_->deliver(std::move(envelope));
}

namespace {

CallResult null_reply() { return std::string("null"); }

// No window of this program comes near this size; a larger outline is a page's mistake.
constexpr double kMaxOutlinePixels = 8192;

std::string reply_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A call for the application: its reply goes back as JSON text; an error value that is a JSON
// string rejects the page's call with that text.
bool hand_to_application(const std::function<bool(Invocation&)>& invoke, const Window& window,
                         const std::string& command, const std::string& args_json, const CallReply& reply) {
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (args.is_discarded()) args = nullptr;
  Invocation invocation{command, IpcPayload{std::move(args)}, [reply](IpcReply result) {
                          if (result) {
                            reply(reply_text(*result));
                          } else if (result.error().is_string()) {
                            reply(std::unexpected(result.error().get<std::string>()));
                          } else {
                            reply(std::unexpected(reply_text(result.error())));
                          }
                        },
                        window.config.label};
  return invoke && invoke(invocation);
}

// WebKit paints a transparent page over what it painted before, so without a compositor a part
// that became transparent keeps its old pixels (a wider pill's edge, its timer). A new size gives
// the view a new, cleared surface that the page then paints whole: one pixel wider for a moment,
// then back.
void start_from_cleared_surface(Window& window) {
  if (!window.config.transparent) return;
  GtkWidget* view = GTK_WIDGET(window.view);
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(view, &width, &height);
  gtk_widget_set_size_request(view, gtk_widget_get_allocated_width(view) + 1, gtk_widget_get_allocated_height(view));
  std::string label = window.config.label;
  g_timeout_add(50, +[](gpointer data) -> gboolean {
    std::unique_ptr<std::tuple<std::string, int, int>> restore(static_cast<std::tuple<std::string, int, int>*>(data));
    if (Window* w = find_window(std::get<0>(*restore))) {
      gtk_widget_set_size_request(GTK_WIDGET(w->view), std::get<1>(*restore), std::get<2>(*restore));
    }
    return G_SOURCE_REMOVE;
  }, new std::tuple<std::string, int, int>(std::move(label), width, height));
}

// {"x", "y", "width", "height", "radius"}: finite page pixels inside a window of any sensible size.
std::optional<PageOutline> read_outline(const std::string& args_json) {
  const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object()) return std::nullopt;
  double values[5] = {};
  const char* keys[5] = {"x", "y", "width", "height", "radius"};
  for (int i = 0; i < 5; ++i) {
    const auto found = args.find(keys[i]);
    if (found == args.end() || !found->is_number()) return std::nullopt;
    values[i] = found->get<double>();
    if (!std::isfinite(values[i]) || values[i] < 0 || values[i] > kMaxOutlinePixels) return std::nullopt;
  }
  if (values[2] <= 0 || values[3] <= 0) return std::nullopt;
  return PageOutline{values[0], values[1], values[2], values[3], values[4]};
}

// Commands of the shell itself ("plugin:<module>|<command>").
bool answer_shell_call(Window& window, const std::string& name, const std::string& args_json, const CallReply& reply) {
  if (name == "plugin:window|start_dragging") {
    if (window.has_press) {
      gtk_window_begin_move_drag(GTK_WINDOW(window.widget), static_cast<gint>(window.press_button),
                                 static_cast<gint>(window.press_x_root), static_cast<gint>(window.press_y_root),
                                 window.press_time);
    }
    reply(null_reply());
    return true;
  }
  if (name == "plugin:window|minimize") {
    gtk_window_iconify(GTK_WINDOW(window.widget));
    reply(null_reply());
    return true;
  }
  if (name == "plugin:window|close") {
    gtk_window_close(GTK_WINDOW(window.widget));
    reply(null_reply());
    return true;
  }
  if (name == "plugin:window|clear") {
    start_from_cleared_surface(window);
    reply(null_reply());
    return true;
  }
  if (name == "plugin:window|set_shape") {
    auto outline = read_outline(args_json);
    if (!outline) {
      reply(std::unexpected("invalid outline: expected x, y, width, height and radius in pixels"));
      return true;
    }
    window.outline = *outline;
    shape_to_outline(window);
    reply(null_reply());
    return true;
  }
  if (name == "plugin:dialog|open") {
    open_file_dialog(GTK_WINDOW(window.widget), args_json, reply);
    return true;
  }
  if (name == "plugin:deep-link|get_current") {
    auto links = current_deep_links();
    reply(links.empty() ? std::string("null") : nlohmann::json(links).dump());
    return true;
  }
  return false;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* window = static_cast<Window*>(data);
  auto state = std::make_shared<CallReply::State>();
  state->reply = webkit_script_message_reply_ref(reply);
  state->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  CallReply answer(state);

  char* text = jsc_value_to_json(value, 0);
  nlohmann::json message = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    answer(std::unexpected("invalid call: expected an object with a command name"));
    return TRUE;
  }
  const std::string command = message["cmd"].get<std::string>();
  const std::string args_json = message.contains("args") ? message["args"].dump() : nlohmann::json().dump();
  guarded([&] {
    if (answer_shell_call(*window, command, args_json, answer)) return;
    if (command.starts_with("plugin:") || !hand_to_application(shell()->handlers.invoke, *window, command, args_json, answer)) {
      answer(std::unexpected(fmt::format("Command {} not found", command)));
    }
  });
  return TRUE;
}

// ---- navigation ---------------------------------------------------------------------------------

bool has_scheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri.substr(0, scheme.size()) == scheme && uri[scheme.size()] == ':';
}

// Pages stay on the app:// origin. A link to the web (http or https) that would leave it, or
// open a new window, goes to the user's browser instead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (has_scheme(target, kSchemeName) || target == "about:blank")) {
    return FALSE;
  }
  if ((has_scheme(target, "http") || has_scheme(target, "https")) &&
      webkit_navigation_action_is_user_gesture(action)) {
    if (auto opened = open_in_browser(target); !opened) {
      log_warn(kShellTarget, "Could not open the link in the browser", {{"error", opened.error()}});
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* window = static_cast<Window*>(data);
  window->has_press = true;
  window->press_button = event->button;
  window->press_x_root = event->x_root;
  window->press_y_root = event->y_root;
  window->press_time = event->time;
  return FALSE;
}

bool console_to_stdout() {
  const char* value = std::getenv("KAVEL_WEBVIEW_CONSOLE");
  return value != nullptr && *value != '\0';
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

struct Evaluation {
  std::function<void(std::expected<std::string, std::string>)> done;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value == nullptr) {
    std::string text = error != nullptr ? error->message : "evaluation failed";
    g_clear_error(&error);
    guarded([&] { evaluation->done(std::unexpected(text)); });
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  std::string text = json != nullptr ? json : "null";
  g_free(json);
  g_object_unref(value);
  guarded([&] { evaluation->done(text); });
}

}  // namespace

WebKitWebView* make_web_view(Window& window) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), &window);
  std::string bridge = bridge_script(window.config.label);
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The overlay is never clicked, so its sound cues could never start an AudioContext under the
  // default autoplay policy.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies(
      "autoplay", window.config.label == "overlay" ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(),
                                            "user-content-manager", content, "website-policies", policies,
                                            "is-controlled-by-automation", automation_requested() ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);  // the view keeps its own reference
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, console_to_stdout());
  webkit_settings_set_enable_developer_extras(settings, console_to_stdout());
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &window);
  watch_file_drops(GTK_WIDGET(view));
  return view;
}

namespace {

// The site path of a window's page address ("index.html?window=settings": "/index.html").
std::string page_path(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  return url.empty() ? std::string("/index.html") : "/" + std::string(url);
}

std::string attribute_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The document with the policy every served file carries as a header, as the first element of its
// head so that it covers everything the document holds; none without a head to put it in.
std::optional<std::string> with_policy(std::string html, const std::string& policy) {
  if (policy.empty()) return html;
  constexpr std::string_view kHead = "<head>";
  const auto at = html.find(kHead);
  if (at == std::string::npos) return std::nullopt;
  html.insert(at + kHead.size(),
              R"(<meta http-equiv="Content-Security-Policy" content=")" + attribute_text(policy) + "\">");
  return html;
}

}  // namespace

// The document goes with the navigation itself: fetched through the scheme it would cost the page
// a round trip through this process's loop before anything else could start. Its address, and
// with it its origin, stay the same. A document that cannot carry the policy is fetched instead.
void load_page(Window& window) {
  const std::string uri = std::string(kOrigin) + window.config.url;
  std::optional<std::string> html;
  if (auto document = find_asset(page_path(window.config.url), window.config.label);
      document && document->content_type.starts_with("text/html")) {
    html = with_policy(std::move(document->body), shell()->config.content_security_policy);
  }
  if (!html) {
    webkit_web_view_load_uri(window.view, uri.c_str());
    return;
  }
  GBytes* bytes = g_bytes_new(html->data(), html->size());
  webkit_web_view_load_bytes(window.view, bytes, "text/html", "UTF-8", uri.c_str());
  g_bytes_unref(bytes);
}

void evaluate_in_page(std::string_view label, std::string script,
                      std::function<void(std::expected<std::string, std::string>)> done) {
  std::string name(label);
  auto run = [name, script = std::move(script), done] {
    Window* w = find_window(name);
    if (w == nullptr) {
      done(std::unexpected(missing_window(name)));
      return;
    }
    webkit_web_view_call_async_javascript_function(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                   nullptr, nullptr, nullptr, on_evaluated, new Evaluation{done});
  };
  if (on_main_thread()) {
    run();
  } else if (!post_to_main(std::move(run))) {
    done(std::unexpected("the event loop is not running"));
  }
}

}  // namespace kavel::platform::linux_layer

namespace kavel::platform {

using namespace linux_layer;

std::expected<void, std::string> emit_event(std::string_view name, std::string_view payload_json) {
  if (!valid_event_name(name)) {
    return std::unexpected(fmt::format(
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: {}", name));
  }
  if (!nlohmann::json::accept(payload_json)) return std::unexpected(fmt::format("invalid JSON payload for event {}", name));
  std::string script = fmt::format("window.dispatchEvent(new CustomEvent({}, {{ detail: {} }}));",
                                   nlohmann::json(name).dump(), payload_json);
  // Always queued, so events keep the order in which they were emitted from any thread.
  bool queued = post_to_main([script = std::move(script)] {
    for (auto& window : shell()->windows) {
      if (window->view == nullptr) continue;
      webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }).has_value();
  if (!queued) return std::unexpected("the event loop is not running");
  return {};
}

}  // namespace kavel::platform
