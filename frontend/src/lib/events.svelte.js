// The native events the settings application follows wherever the user is: the settings record,
// the sign-in state and the notices shown on the home view. View-specific events (history, file
// jobs, downloads) are followed by their views.
import { listen, report } from "./bridge.js";
import { acceptSettings, announce } from "./app.svelte.js";
import { getAuthStatus } from "./commands.js";

// `signInAvailable`: false when this build has no site to sign in at (only the status reply says).
export const session = $state({ auth: null, authError: "", signInAvailable: true, notices: [], dictation: { state: "idle" } });

let noticeCount = 0;
export function addNotice(kind, text) {
  session.notices = [...session.notices.filter((n) => n.kind !== kind), { id: ++noticeCount, kind, text }];
  announce(text);
}

function dropNotice(kind) {
  session.notices = session.notices.filter((n) => n.kind !== kind);
}

export function dismissNotice(id) {
  session.notices = session.notices.filter((n) => n.id !== id);
}

// A payload may be a bare text or a record carrying one.
function payloadText(payload, fallback) {
  if (typeof payload === "string" && payload) return payload;
  if (payload && typeof payload === "object") return payload.message ?? payload.error ?? fallback;
  return fallback;
}

export async function refreshAuth() {
  try {
    const status = await getAuthStatus();
    session.signInAvailable = status?.signInAvailable !== false;
    session.auth = status;
    session.authError = "";
  } catch (error) {
    session.authError = typeof error === "string" ? error : String(error?.message ?? error);
  }
}

export function startListening() {
  const stops = [
    listen("settings-updated", (settings) => {
      report("event settings-updated");
      acceptSettings(settings);
    }),
    listen("system-power-state", (state) => {
      report("event system-power-state", JSON.stringify(state));
      if (state === "suspend") addNotice("power", "The computer went to sleep: the dictation in progress was stopped.");
      else if (state === "resume") addNotice("power", "The computer woke up: the shortcut is ready again.");
    }),
    listen("deep-link://new-url", () => report("event deep-link://new-url")),
    listen("auth-state-changed", (snapshot) => {
      report("event auth-state-changed", JSON.stringify({ isAuthenticated: snapshot?.isAuthenticated ?? false }));
      if (snapshot && typeof snapshot === "object") session.auth = snapshot;
    }),
    // Sent after every registration of the shortcut: null when it went through, else the reason.
    listen("hotkey-conflict", (payload) => {
      if (payload == null || payload === "") dropNotice("hotkey");
      else addNotice("hotkey", `The shortcut could not be registered: ${payloadText(payload, "unknown reason")}`);
    }),
    listen("audio-device-disconnected", (payload) =>
      addNotice("microphone", `Microphone disconnected: ${payloadText(payload, "the input device went away")}`),
    ),
    listen("dictation-state", (payload) => {
      if (payload && typeof payload.state === "string") session.dictation = payload;
    }),
  ];
  refreshAuth();
  return () => stops.forEach((stop) => stop());
}
