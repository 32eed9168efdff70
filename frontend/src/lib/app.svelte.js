// Shared state of the settings application: the settings record, the live-region text and the
// current view. The record is only ever replaced by a fresh copy from the native side (a reply to
// get_settings or the "settings-updated" event), never edited in place.
import { errorText, report } from "./bridge.js";
import { getSettings } from "./commands.js";

export const app = $state({ settings: null, loadError: "", status: "", view: "home" });

export async function refreshSettings() {
  try {
    const settings = await getSettings();
    report("get_settings answered", JSON.stringify({ onboarding_completed: settings.onboarding_completed }));
    app.settings = settings;
    app.loadError = "";
  } catch (error) {
    report("get_settings failed", errorText(error));
    app.loadError = errorText(error);
  }
}

export function acceptSettings(settings) {
  if (settings && typeof settings === "object") app.settings = settings;
}

// Says `text` through the live region; the same text twice is announced twice.
export function announce(text) {
  app.status = "";
  queueMicrotask(() => (app.status = text));
}

// Runs a setter, then re-reads the record (setters send no event). Resolves with the error text
// of the setter, or "" when it worked.
export async function applySetting(run, doneText) {
  let failure = "";
  try {
    await run();
    if (doneText) announce(doneText);
  } catch (error) {
    failure = errorText(error);
    announce(failure);
  }
  await refreshSettings();
  return failure;
}
