// The bridge to the native side.
//
// The desktop layer injects `window.__KAVEL__` before any script runs:
//   label            the window's label ("settings" or "overlay")
//   invoke(cmd, a)   calls a native command; resolves with its JSON reply, rejects with its error text
// Native events arrive as DOM CustomEvents on `window`, named after the event, payload in `detail`.
//
// The settings window's document comes with the replies of the calls its first view makes (a
// JSON block "kavel-first-view", {command: reply}, written by the native side as it serves the
// page): those calls are answered from it, once each, until the first view has been built
// (dropHandedOver); every later call goes to the native side.
//
// Console lines beginning "kavel: " are read by the desktop tests (the console reaches the
// program's output); they never carry arguments or replies that could hold a secret.

const bridge = window.__KAVEL__ ?? null;
const handedOver = readHandedOver();

function readHandedOver() {
  const block = document.getElementById("kavel-first-view");
  try {
    return new Map(Object.entries(block ? JSON.parse(block.textContent) : {}));
  } catch {
    return new Map();
  }
}

// The reply to `cmd` that came with the page (once), or undefined.
export function takeHandedOver(cmd) {
  const reply = handedOver.get(cmd);
  handedOver.delete(cmd);
  return reply;
}

// The handed-over replies are as the page was served: only the first view may use them.
export function dropHandedOver() {
  handedOver.clear();
}

export function invoke(cmd, args = {}) {
  if (handedOver.has(cmd) && Object.keys(args ?? {}).length === 0) return Promise.resolve(takeHandedOver(cmd));
  if (!bridge) return Promise.reject("The native bridge is not available");
  return bridge.invoke(cmd, args);
}

// Calls `handler(payload)` for every event `name`; returns the function that stops listening.
export function listen(name, handler) {
  const wrapped = (event) => handler(asValue(event.detail));
  window.addEventListener(name, wrapped);
  return () => window.removeEventListener(name, wrapped);
}

// The settings window hands every settings record it reads to the overlay's page, so a change made
// in Settings (the overlay's colours, say) shows on the overlay at once: the setters send no event.
const SETTINGS_CHANNEL = "kavel-settings";
const settingsChannel = typeof BroadcastChannel === "function" ? new BroadcastChannel(SETTINGS_CHANNEL) : null;

export function shareSettings(record) {
  settingsChannel?.postMessage(record);
}

// Calls `handler(record)` for every record another window shares; returns the function that stops.
export function onSharedSettings(handler) {
  if (!settingsChannel) return () => {};
  const wrapped = (event) => {
    if (event.data && typeof event.data === "object") handler(event.data);
  };
  settingsChannel.addEventListener("message", wrapped);
  return () => settingsChannel.removeEventListener("message", wrapped);
}

// Event payloads may come as JSON text (the settings record is sent as its text).
export function asValue(payload) {
  if (typeof payload !== "string") return payload;
  try {
    return JSON.parse(payload);
  } catch {
    return payload;
  }
}

export function errorText(error) {
  if (typeof error === "string") return error;
  return error?.message ?? String(error);
}

// The window label wins over the query key once it can be read.
export function pickView() {
  const label = bridge?.label;
  if (label === "overlay" || label === "settings") return label;
  return new URLSearchParams(location.search).get("window") === "overlay" ? "overlay" : "settings";
}

export function report(...parts) {
  console.info(["kavel:", ...parts].join(" "));
}
