// The home view follows the native side while it is open: the tray's pause (a real
// "settings-updated"), the machine going to sleep and waking (real "system-power-state" from the
// login-manager stand-in), and events dispatched on the page as the native side sends them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { desktopCtl, launch, waitFor } from "./harness.mjs";

const homeText = (app) => app.script(`return document.querySelector('[data-view="home"]')?.innerText ?? ""`);
const waitForHomeText = (app, text) =>
  waitFor(async () => (await homeText(app)).includes(text), `"${text}" on the home view`);

// Events as the native side sends them, and what the home view then shows.
const PAGE_EVENTS = [
  ["hotkey-conflict", "Ctrl+Alt+Space is held by another program", "Ctrl+Alt+Space is held by another program"],
  ["audio-device-disconnected", "USB Microphone", "Microphone disconnected"],
  ["dictation-state", { state: "listening" }, "Listening"],
];

test("the tray's pause and the machine's sleep and wake show on the home view at once", async () => {
  const app = await launch();
  try {
    await waitForHomeText(app, "Ready for dictation.");
    await desktopCtl("tray-wait");
    await desktopCtl("tray-click", "Pause Dictation");
    await waitForHomeText(app, "Dictation is paused.");
    const pause = await app.find("Pause dictation", { roles: ["switch", "checkbox"] });
    assert.equal(await pause.isSelected(), true);

    await desktopCtl("sleep");
    await waitForHomeText(app, "went to sleep");
    await desktopCtl("resume");
    await waitForHomeText(app, "woke up");
    assert.match(await app.liveText(), /woke up/);
  } finally {
    await app.stop();
  }
});

test("events dispatched on the page show as notices and the live dictation", async () => {
  const app = await launch();
  try {
    await waitForHomeText(app, "Ready for dictation.");
    for (const [name, payload, shown] of PAGE_EVENTS) {
      await app.dispatch(name, payload);
      await waitForHomeText(app, shown);
    }
    // The dictation in progress can be cancelled from the home view; the native side answers with
    // "idle", which removes it.
    await app.click("Cancel dictation");
    await app.dispatch("dictation-state", { state: "idle" });
    await waitFor(async () => !(await homeText(app)).includes("Listening"), "the dictation to go from the home view");
    await app.click("Dismiss", { within: '[data-notice="hotkey"]' });
    await waitFor(async () => !(await homeText(app)).includes("held by another program"), "the notice to go");
  } finally {
    await app.stop();
  }
});
