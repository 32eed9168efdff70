#pragma once
// The application on the web-view shell: its embedded configuration, the handlers the shell
// calls (IPC calls from the windows, the set-up hook) and its event loop.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc_args.h"
#include "platform/shell.h"

namespace kavel::platform {

// ---- configuration ------------------------------------------------------------------------

struct WindowConfig {
  std::string label;
  std::string url;  // page inside the application's origin, query included
  std::string title;
  double width = 0;  // logical pixels
  double height = 0;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;  // takes the focus when created
  bool focusable = true;
  bool transparent = false;
  bool visible = false;
  bool decorations = false;  // native frame and title bar
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool drag_drop_enabled = true;
};

// The shell commands one module of the shell lets the front end call.
struct AccessRule {
  std::string module;
  std::vector<std::string> commands;
};

// One front-end file, decompressed.
struct ShellAsset {
  std::string content_type;
  std::string body;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string authors;
  std::string description;
  std::string dev_server_url;  // development builds load the front end from here
  std::vector<std::string> bundle_icons;
  std::vector<std::string> deep_link_schemes;
  std::vector<std::string> updater_endpoints;
  std::string updater_public_key;
  std::string content_security_policy;
  std::vector<WindowConfig> windows;
  std::vector<AccessRule> access_rights;
  // The embedded front end, by absolute site path ("/index.html").
  std::function<std::expected<ShellAsset, std::string>(std::string_view site_path)> asset;
  // Optional: what the page of the window `window_label` is served at `site_path` in place of
  // asset(site_path), when it gets more than the embedded file (the settings window's document
  // carries the data of its first view). None: asset(site_path).
  std::function<std::optional<ShellAsset>(std::string_view site_path, std::string_view window_label)> page_asset;
};

// ---- IPC calls ------------------------------------------------------------------------------

// The reply to one call: a JSON value, or a JSON value as error (the front end's call rejects).
// Ordered: replied records keep their key order.
using IpcReply = std::expected<nlohmann::ordered_json, nlohmann::ordered_json>;

struct Invocation {
  std::string command;
  IpcPayload payload;
  std::move_only_function<void(IpcReply)> reply;  // use once
  std::string window = {};  // label of the window whose page called; empty for calls from elsewhere
};

// The application's handlers, given to the shell when it is built.
struct ShellHandlers {
  // Takes a call; returns false when the name is none of the application's commands, in which
  // case the reply channel is left untouched and the shell answers "Command {name} not found".
  std::function<bool(Invocation&)> invoke;
  // Runs once on the main thread when the event loop is ready and the windows exist (hidden),
  // before any call or window event is handled. An error is fatal.
  std::function<std::expected<void, std::string>()> setup;
  // A later launch handed its arguments (program path first) and working directory to this
  // running instance and ended. Runs on the main thread, after the shell's own deep-link step
  // (a link of a configured scheme as the first argument becomes the current link and is sent as
  // "deep-link://new-url").
  std::function<void(std::vector<std::string> args, std::string cwd)> second_instance;
};

// Builds the application (windows of `config`, hidden) and runs its event loop on the calling
// thread. Returns the error when building fails, else the exit code once exit_app was called.
std::expected<int, std::string> run_shell(const ShellConfig& config, ShellHandlers handlers);

}  // namespace kavel::platform
