// kavel-shell-probe: runs the GTK shell of the Linux layer with the real front end (read from
// the source tree) and a scripted command handler, and lets a test drive it over stdin/stdout.
//
// stdin, one JSON object per line:
//   {"id": N, "op": "emit", "name": E, "payload": V}      event E with payload V to every page
//   {"id": N, "op": "emit", "name": E, "payload_text": T}  the same with the payload's raw text
//   {"id": N, "op": "eval", "window": L, "js": BODY}       awaited result of an async function body
//   {"id": N, "op": "show"|"show_inactive"|"hide"|"focus"|"visible"|"close", "window": L}
//   {"id": N, "op": "size"|"position", "window": L, "x": X, "y": Y}
//   {"id": N, "op": "monitor"}                            the primary monitor
//   {"id": N, "op": "links"}                              the current deep links
//   {"id": N, "op": "guard_close", "window": L}            a close request hides the window instead
//   {"id": N, "op": "tray"}                                the tray icon with three items
//   {"id": N, "op": "power"}                              starts watching sleep and wake
//   {"id": N, "op": "scheme", "name": S}                  registers the URL scheme S
//   {"id": N, "op": "open", "url": U}                     opens U in the browser
//   {"id": N, "op": "exit", "status": S}
// stdout, one JSON object per line: {"ready": true} once the windows exist; {"call": {...}} per
// page call handed to the program; {"second_instance": {"args": [...], "cwd": C}};
// {"tray": ITEM_ID} per chosen tray item; {"power": "suspend"|"resume"} per notification;
// {"closing": L} per close request; {"navigation": {"uri": U, "allowed": B}} per navigation a page
// asked for after its first, once the shell's policy has decided; {"id": N, "ok": V} or
// {"id": N, "err": TEXT} per request.
//
// Page commands the probe answers: get_settings (a small record; complete_onboarding flips its
// onboarding_completed), echo (replies its arguments), fail (error "it failed"), later (replies
// "done" from the async pool). Others are unknown.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "core/log.h"
#include "core/threads.h"
#include "platform/linux/gtk_shell.h"
#include "platform/shell.h"
#include "platform/shell_app.h"
#include "platform/opener.h"
#include "platform/power.h"
#include "platform/tray.h"
#include "platform/url_scheme.h"

namespace platform = kavel::platform;
namespace shell = kavel::platform::linux_layer;
using nlohmann::json;

namespace {

void print(const json& line) {
  std::cout << line.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

std::expected<platform::ShellAsset, std::string> read_asset(std::string_view path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"}, {".png", "image/png"}};
  std::filesystem::path file = std::filesystem::path(KAVEL_FRONTEND_DIR) / std::string(path).substr(1);
  if (path.find("..") != std::string_view::npos) return std::unexpected("outside the site");
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("not found");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto type = types.find(file.extension().string());
  return platform::ShellAsset{type != types.end() ? type->second : "application/octet-stream", bytes.str()};
}

json g_settings = {{"hotkey", "Ctrl+Alt+Space"}, {"mode", "hold_to_talk"},  {"mic_device", nullptr},
                   {"model_name", "ggml-base.en-q5_1.bin"}, {"language", "en"}, {"is_paused", false},
                   {"onboarding_completed", false}};

bool on_call(platform::Invocation& call) {
  const json& args = std::get<json>(call.payload);
  print({{"call", {{"window", call.window}, {"command", call.command}, {"args", args}}}});
  if (call.command == "get_settings") {
    call.reply(g_settings);
  } else if (call.command == "complete_onboarding") {
    g_settings["onboarding_completed"] = true;
    call.reply(nullptr);
  } else if (call.command == "echo") {
    call.reply(args);
  } else if (call.command == "fail") {
    call.reply(std::unexpected("it failed"));
  } else if (call.command == "later") {
    (void)platform::spawn_async([reply = std::move(call.reply)]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      reply("done");
    });
  } else {
    return false;
  }
  return true;
}

// ---- navigations --------------------------------------------------------------------------------
// The shell's policy decides within the view's "decide-policy" signal, and refuses by stopping
// it: a handler connected behind the shell's runs only for what the policy lets through. It is
// connected at each view's first navigation (its own page), and reports start with the next.

struct Navigation {
  std::string uri;
  bool allowed = false;
};
std::shared_ptr<Navigation> g_deciding;  // the navigation of the signal being emitted

gboolean note_allowed(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer) {
  if (g_deciding) g_deciding->allowed = true;
  return FALSE;
}

gboolean watch_navigation(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  g_deciding.reset();
  if (g_value_get_enum(&params[2]) != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return TRUE;
  GObject* view = G_OBJECT(g_value_get_object(&params[0]));
  if (g_object_get_data(view, "kavel-probe-watched") == nullptr) {
    g_object_set_data(view, "kavel-probe-watched", view);
    g_signal_connect(view, "decide-policy", G_CALLBACK(note_allowed), nullptr);
    return TRUE;
  }
  auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&params[1]));
  const char* uri =
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(decision)));
  g_deciding = std::make_shared<Navigation>(Navigation{uri != nullptr ? uri : ""});
  // Runs once the signal, and with it the decision, is over.
  (void)shell::post_to_main([navigation = g_deciding] {
    print({{"navigation", {{"uri", navigation->uri}, {"allowed", navigation->allowed}}}});
  });
  return TRUE;
}

json outcome(const std::expected<void, std::string>& result) {
  return result ? json{{"ok", nullptr}} : json{{"err", result.error()}};
}

void handle_request(const json& request) {
  const json id = request.value("id", json());
  const std::string op = request.value("op", "");
  const std::string window = request.value("window", "");
  auto answer = [&](json body) {
    body["id"] = id;
    print(body);
  };
  if (op == "emit") {
    const std::string payload = request.contains("payload_text") ? request.value("payload_text", "") : request["payload"].dump();
    answer(outcome(platform::emit_event(request.value("name", ""), payload)));
  } else if (op == "eval") {
    shell::evaluate_in_page(window, request.value("js", ""), [id](std::expected<std::string, std::string> result) {
      print(result ? json{{"id", id}, {"ok", json::parse(*result, nullptr, false)}} : json{{"id", id}, {"err", result.error()}});
    });
  } else if (op == "show") {
    answer(outcome(platform::show_window(window)));
  } else if (op == "show_inactive") {
    answer(outcome(platform::show_window_inactive(window)));
  } else if (op == "hide") {
    answer(outcome(platform::hide_window(window)));
  } else if (op == "focus") {
    answer(outcome(platform::focus_window(window)));
  } else if (op == "close") {
    answer(outcome(shell::close_window(window)));
  } else if (op == "visible") {
    auto visible = platform::is_window_visible(window);
    answer(visible ? json{{"ok", *visible}} : json{{"err", visible.error()}});
  } else if (op == "size") {
    answer(outcome(platform::set_window_size(window, request.value("x", 0), request.value("y", 0))));
  } else if (op == "position") {
    answer(outcome(platform::set_window_position(window, request.value("x", 0), request.value("y", 0))));
  } else if (op == "monitor") {
    auto monitor = platform::primary_monitor();
    answer(monitor ? json{{"ok", {{"width", monitor->width}, {"height", monitor->height}, {"scale", monitor->scale}}}}
                   : json{{"err", "no primary monitor"}});
  } else if (op == "links") {
    answer({{"ok", shell::current_deep_links()}});
  } else if (op == "guard_close") {
    platform::set_close_request_handler(window, [window] {
      print({{"closing", window}});
      (void)platform::hide_window(window);
      return true;
    });
    answer({{"ok", nullptr}});
  } else if (op == "tray") {
    kavel::platform::TrayIconSpec tray{"main-tray", "Kavel", {{"open_settings", "Open Kavel"},
                                                              {"pause_resume", "Pause Dictation"},
                                                              {"quit", "Quit Kavel"}}};
    answer(outcome(kavel::platform::create_tray_icon(
        tray, [](const std::string& item) { print({{"tray", item}}); }, [](const kavel::platform::TrayIconEvent&) {})));
  } else if (op == "power") {
    auto started = kavel::spawn_named("probe-power", [id] {
      auto watched = kavel::platform::watch_power_events(
          [id] { (void)shell::post_to_main([id] { print({{"id", id}, {"ok", "watching"}}); }); },
          [](kavel::platform::PowerEvent event) {
            const char* text = event == kavel::platform::PowerEvent::Suspend ? "suspend" : "resume";
            (void)shell::post_to_main([text] { print({{"power", text}}); });
          });
      if (!watched) (void)shell::post_to_main([id, error = watched.error()] { print({{"id", id}, {"err", error}}); });
    });
    if (!started) answer({{"err", started.error()}});
  } else if (op == "scheme") {
    answer(outcome(kavel::platform::register_url_scheme(request.value("name", ""))));
  } else if (op == "open") {
    answer(outcome(kavel::platform::open_in_browser(request.value("url", ""))));
  } else if (op == "exit") {
    platform::exit_app(request.value("status", 0));
  } else {
    answer({{"err", "unknown op " + op}});
  }
}

// Requests are read on a thread of their own and handled on the main loop in order.
void read_requests() {
  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
      json request = json::parse(line, nullptr, false);
      if (request.is_discarded()) continue;
      (void)shell::post_to_main([request] { handle_request(request); });
    }
  }).detach();
}

}  // namespace

int main() {
  kavel::init_console_logging();
  platform::ShellConfig config;
  config.identifier = "com.kavel.shellprobe";
  config.content_security_policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:";
  config.asset = read_asset;
  config.deep_link_schemes = {"kavel"};
  config.windows.push_back({.label = "settings", .url = "index.html?window=settings", .title = "Kavel", .width = 960,
                            .height = 640, .min_width = 800, .min_height = 560, .center = true});
  config.windows.push_back({.label = "overlay", .url = "index.html?window=overlay", .title = "Kavel Overlay",
                            .width = 460, .height = 92, .min_width = std::nullopt, .min_height = std::nullopt,
                            .resizable = false, .focus = false, .transparent = true,
                            .always_on_top = true, .skip_taskbar = true});
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);  // its signals exist once its class does
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, watch_navigation, nullptr, nullptr);
  platform::ShellHandlers handlers;
  handlers.invoke = on_call;
  handlers.setup = []() -> std::expected<void, std::string> {
    print({{"ready", true}});
    read_requests();
    return {};
  };
  handlers.second_instance = [](std::vector<std::string> args, std::string cwd) {
    print({{"second_instance", {{"args", args}, {"cwd", cwd}}}});
  };
  auto status = platform::run_shell(config, std::move(handlers));
  if (!status) {
    std::fprintf(stderr, "shell-probe: %s\n", status.error().c_str());
    return 3;
  }
  return *status;
}
