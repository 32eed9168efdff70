// The bridge to the native side.
//
// The desktop layer injects `window.__KAVEL__` before any script runs:
//   label            the window's label ("settings" or "overlay")
//   invoke(cmd, a)   calls a native command; resolves with its JSON reply, rejects with its error text
// Native events arrive as DOM CustomEvents on `window`, named after the event, payload in `detail`.
//
// Console lines beginning "kavel: " are read by the desktop tests (the console reaches the
// program's output); they never carry arguments or replies that could hold a secret.

const bridge = window.__KAVEL__ ?? null;

export function invoke(cmd, args = {}) {
  if (!bridge) return Promise.reject("The native bridge is not available");
  return bridge.invoke(cmd, args);
}

// Calls `handler(payload)` for every event `name`; returns the function that stops listening.
export function listen(name, handler) {
  const wrapped = (event) => handler(asValue(event.detail));
  window.addEventListener(name, wrapped);
  return () => window.removeEventListener(name, wrapped);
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
