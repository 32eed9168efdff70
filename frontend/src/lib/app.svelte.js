// Shared state of the settings application: the settings record, the toast and the current view.
// The record is only ever replaced by a fresh copy from the native side (a reply to get_settings
// or the "settings-updated" event), never edited in place.
import { errorText, report, shareSettings } from "./bridge.js";
import { getSettings } from "./commands.js";

export const app = $state({ settings: null, loadError: "", toast: null, view: "home", rerun: false });

// How long a toast stays: long enough to read a short sentence twice.
const TOAST_MS = 6000;
let toastTimer = null;
let toastCount = 0;

export async function refreshSettings() {
  try {
    const settings = await getSettings();
    report("get_settings answered", JSON.stringify({ onboarding_completed: settings.onboarding_completed }));
    app.settings = settings;
    app.loadError = "";
    shareSettings(settings);
  } catch (error) {
    report("get_settings failed", errorText(error));
    app.loadError = errorText(error);
  }
}

export function acceptSettings(settings) {
  if (settings && typeof settings === "object") app.settings = settings;
}

// Shows `text` in the toast region (a live region, so it is also read out) until it times out,
// the next message replaces it, or the view changes. Only for what has already happened: a
// command's success is said after its reply, never before. `action` ({ label, run }) is a button
// beside the text that takes it back ("Undo"); it goes with the message.
export function announce(text, action = null) {
  clearTimeout(toastTimer);
  app.toast = { id: ++toastCount, text, action };
  toastTimer = setTimeout(clearToast, TOAST_MS);
}

export function clearToast() {
  clearTimeout(toastTimer);
  app.toast = null;
}

// The toast's button: the message goes, its action runs.
export function runToastAction() {
  const action = app.toast?.action;
  clearToast();
  action?.run();
}

// Opens a view; the window's navigation (App.svelte) scrolls it to its top and focuses its heading.
export function navigate(view) {
  app.view = view;
}

// Runs a setter, then re-reads the record (setters send no event). Resolves with the error text
// of the setter, or "" when it worked.
export async function applySetting(run, doneText) {
  let failure = "";
  try {
    await run();
    if (doneText) announce(doneText);
  } catch (error) {
    // Said at the control that failed, not in the toast.
    failure = errorText(error);
  }
  await refreshSettings();
  return failure;
}
