// The first run from an empty folder, by keyboard: the steps in order, a microphone check whose
// meter moves with sound fed into the session's microphone (the PulseAudio pipe source), launch
// at login, and Finish, after which settings.json says onboarding is done and home shows. A set-up
// run again from Settings can be left at any step.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { launch, waitFor } from "./harness.mjs";

const heading = (app) => app.script(`return document.querySelector('[data-view="onboarding"] h1')?.textContent ?? ""`);

async function press(app, name, key = Key.ENTER) {
  const element = await app.find(name, { within: '[data-view="onboarding"]', roles: ["button", "switch"] });
  await element.sendKeys(key);
}

async function step(app, button, title) {
  await press(app, button);
  await waitFor(async () => (await heading(app)) === title, `the step "${title}"`);
}

// A loud 440 Hz tone, 16 kHz mono s16le, written into the session's microphone pipe until stopped.
function feedTone(pipe) {
  const second = Buffer.alloc(32000);
  for (let i = 0; i < 16000; ++i) second.writeInt16LE(Math.round(20000 * Math.sin((2 * Math.PI * 440 * i) / 16000)), i * 2);
  const out = fs.createWriteStream(pipe);
  out.on("error", () => {}); // writes cut short by stop()
  let running = true;
  const pump = () => {
    while (running && out.write(second));
    if (running) out.once("drain", pump);
  };
  pump();
  return () => {
    running = false;
    out.destroy();
  };
}

test("onboarding from an empty folder, by keyboard, to the home view", async () => {
  const pipe = process.env.KAVEL_AUDIO_PIPE;
  assert.ok(pipe, "KAVEL_AUDIO_PIPE is set by scripts/desktop-session.sh");
  const app = await launch({ settings: null });
  let stopTone = () => {};
  try {
    await waitFor(async () => (await heading(app)) === "Welcome to Kavel", "the welcome step");
    await step(app, "Get started", "Microphone");

    const devices = await app.script(`return [...document.querySelector('[data-setting="mic_device"]').options].length`);
    assert.ok(devices >= 2, "the session's microphone is listed beside the system default");
    await press(app, "Test the microphone");
    stopTone = feedTone(pipe);
    await waitFor(
      () => app.script(`return document.querySelector('meter[aria-label="Microphone level"]').value > 0.05`),
      "the level meter to move",
      20000,
    );
    stopTone();
    await press(app, "Stop the test");

    await step(app, "Next", "Shortcut");
    await step(app, "Next", "Speech model");
    await step(app, "Next", "Try it");
    await step(app, "Next", "Finish");
    assert.equal(app.readSettings().onboarding_completed, false);
    await press(app, "Start Kavel when I log in", Key.SPACE);
    await waitFor(() => app.readSettings().start_on_boot === true, "start_on_boot in settings.json");
    await press(app, "Finish");

    await waitFor(() => app.readSettings().onboarding_completed === true, "onboarding_completed in settings.json").catch(
      async (error) => {
        throw new Error(`${error.message}; the page shows: ${await app.script("return document.body.innerText")}`);
      },
    );
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="home"]')`), "the home view");
  } finally {
    stopTone();
    await app.stop();
  }
});

test("a set-up run again from Settings can be left at any step", async () => {
  const app = await launch();
  try {
    await app.click("Settings", { within: "nav" });
    await app.click("Run the setup again");
    await waitFor(async () => (await heading(app)) === "Welcome to Kavel", "the set-up again");
    await step(app, "Get started", "Microphone");
    await press(app, "Leave the setup");
    await waitFor(() => app.readSettings().onboarding_completed === true, "onboarding_completed in settings.json");
    await waitFor(() => app.script(`return !!document.querySelector("nav") && !document.querySelector('[data-view="onboarding"]')`), "the views again");
  } finally {
    await app.stop();
  }
});

// Every hint that names the shortcut says how it works in the mode chosen, with the shortcut in
// force: with Toggle, nothing asks to hold the keys or to let go.
test("with Toggle chosen, the steps say to press the shortcut, not to hold it", async () => {
  const app = await launch({ settings: null });
  const text = () => app.script(`return document.querySelector('[data-view="onboarding"]').innerText`);
  try {
    await waitFor(async () => (await heading(app)) === "Welcome to Kavel", "the welcome step");
    const hotkey = app.readSettings().hotkey.replaceAll(/[.*+?^${}()|[\]\\]/g, "\\$&"); // as a pattern
    assert.match(await text(), new RegExp(`Hold ${hotkey} and speak\\.\\s+Let go: Kavel types what you said\\.`));
    await step(app, "Get started", "Microphone");
    await step(app, "Next", "Shortcut");
    const mode = await app.driver.findElement({ css: '[data-view="onboarding"] [data-setting="mode"]' });
    await mode.sendKeys(Key.ARROW_DOWN);
    await waitFor(() => app.readSettings().mode === "toggle", "toggle mode in settings.json");
    await step(app, "Next", "Speech model");
    await step(app, "Next", "Try it");
    const label = await app.script(`return document.querySelector('label[for="try-it"]').innerText.trim()`);
    assert.match(label, new RegExp(`^Click here, press ${hotkey}, speak, then press it again$`));
    await app.dispatch("dictation-state", { state: "no_speech" });
    await waitFor(async () => (await text()).includes("No speech was heard."), "the try-it outcome");
    assert.doesNotMatch(await text(), /\bhold\b|let go/i);

    for (const title of ["Speech model", "Shortcut", "Microphone", "Welcome to Kavel"]) await step(app, "Back", title);
    const welcome = await text();
    assert.match(welcome, new RegExp(`Press ${hotkey} and speak\\.\\s+Press ${hotkey} again: Kavel types what you said\\.`));
    assert.doesNotMatch(welcome, /\bhold\b|let go/i);
  } finally {
    await app.stop();
  }
});
