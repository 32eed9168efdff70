// The shortcut recorders: a combination that would take keys away from typing everywhere, or that
// another of Kavel's shortcuts holds, is refused with its reason at the control and nothing is
// stored; while a recorder listens, Kavel's own shortcuts are paused (pressed for real through
// "Xvfb keyboard", their keys reach the page and start nothing), and every way out of the recorder
// gives them back.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { focusWindow, launch, pressKeys, QUIET_SETTINGS, waitFor } from "./harness.mjs";

const SETTINGS = { ...QUIET_SETTINGS, transform_hotkey: "Ctrl+Alt+T", transform_selection_enabled: true };

async function openView(app, name) {
  await app.click(name, { within: "nav" });
  const id = name.toLowerCase();
  await waitFor(() => app.script(`return !!document.querySelector('[data-view="${id}"]')`), `the ${name} view`);
}

const recorder = (app, setting) => app.driver.findElement({ css: `[data-setting="${setting}"]` });
// The recorder's block: its button, hint and error line.
const recorderText = (app, setting) =>
  app.script(`return document.querySelector('[data-setting="${setting}"]').closest(".setting").innerText`);
const listening = (app, setting) =>
  app.script(`return document.querySelector('[data-setting="${setting}"]').getAttribute("aria-pressed") === "true"`);

async function startRecording(app, setting) {
  await (await recorder(app, setting)).sendKeys(Key.ENTER);
  await waitFor(() => listening(app, setting), `the ${setting} recorder to listen`);
}

const linesSince = (app, mark, text) => app.out.lines.slice(mark).filter((line) => line.text.includes(text));

test("a recorder refuses keys that type or edit everywhere, and another shortcut's keys, with the reason", async () => {
  const app = await launch({ settings: SETTINGS });
  try {
    await openView(app, "Settings");
    const refusals = [
      ["a", "A shortcut without Ctrl, Alt or Super would take keys you type in every program; add one of them."],
      [Key.chord(Key.SHIFT, "a"), "Shift+A types text in every program; use Ctrl, Alt or Super with it."],
      [Key.chord(Key.CONTROL, "c"), "Ctrl+C is Copy in every program; choose another combination."],
      [Key.chord(Key.CONTROL, Key.TAB), "Ctrl+Tab is Next tab in every program; choose another combination."],
      [Key.chord(Key.ALT, Key.F4), "Alt+F4 is Close window in every program; choose another combination."],
      [Key.chord(Key.CONTROL, Key.ALT, "t"), "Ctrl+Alt+T is already the transform shortcut."],
    ];
    for (const [keys, reason] of refusals) {
      await startRecording(app, "hotkey");
      await (await recorder(app, "hotkey")).sendKeys(keys);
      await waitFor(async () => (await recorderText(app, "hotkey")).includes(reason), `"${reason}" at the recorder`);
      assert.equal(app.readSettings().hotkey, "Ctrl+Alt+Space", reason);
    }
    await app.screenshot("recorder-refused");

    // A function key alone is a shortcut like any other.
    await startRecording(app, "hotkey");
    await (await recorder(app, "hotkey")).sendKeys(Key.F9);
    await waitFor(() => app.readSettings().hotkey === "F9", "F9 stored as the dictation shortcut");
    assert.doesNotMatch(await recorderText(app, "hotkey"), /in every program|already/);

    await openView(app, "Style");
    await startRecording(app, "transform_hotkey");
    await (await recorder(app, "transform_hotkey")).sendKeys(Key.F9);
    await waitFor(
      async () => (await recorderText(app, "transform_hotkey")).includes("F9 is already the dictation shortcut."),
      "the transform recorder's refusal",
    );
    assert.equal(app.readSettings().transform_hotkey, "Ctrl+Alt+T");
  } finally {
    await app.stop();
  }
});

test("while a recorder listens Kavel's shortcuts are paused, and every way out resumes them", async () => {
  const app = await launch({ settings: SETTINGS });
  try {
    await openView(app, "Style");
    await focusWindow("Kavel");

    // The dictation shortcut pressed for real while the transform recorder listens: the page gets
    // the keys and refuses them; no dictation starts.
    let mark = app.outputMark();
    await startRecording(app, "transform_hotkey");
    await app.waitForOutput("Paused shortcut handling while a shortcut is recorded", { from: mark });
    await pressKeys("Control_L+Alt_L+space");
    await waitFor(
      async () => (await recorderText(app, "transform_hotkey")).includes("Ctrl+Alt+Space is already the dictation shortcut."),
      "the real keys refused at the transform recorder",
    );
    await app.waitForOutput("Resumed shortcut handling", { from: mark });
    assert.deepEqual(linesSince(app, mark, "Initiating dictation session"), []);

    // The transform shortcut pressed for real while the dictation recorder listens.
    await openView(app, "Settings");
    mark = app.outputMark();
    await startRecording(app, "hotkey");
    await app.waitForOutput("Paused shortcut handling while a shortcut is recorded", { from: mark });
    await pressKeys("Control_L+Alt_L+t");
    await waitFor(
      async () => (await recorderText(app, "hotkey")).includes("Ctrl+Alt+T is already the transform shortcut."),
      "the real keys refused at the dictation recorder",
    );
    assert.deepEqual(linesSince(app, mark, "transform"), []);
    assert.equal(app.readSettings().hotkey, "Ctrl+Alt+Space");

    // Every way out gives the shortcuts back: the dictation shortcut starts a dictation again.
    const waysOut = [
      ["Escape", () => pressKeys("Escape")],
      ["leaving the control", () => app.script(`document.querySelector('[data-setting="mode"]').focus()`)],
      ["another view", async () => {
        await openView(app, "Home");
        await openView(app, "Settings");
      }],
      // What the title bar's close button asks for; the window hides to the tray.
      ["the window hidden", async () => {
        await app.invoke("plugin:window|close");
        await waitFor(() => app.script(`return document.visibilityState === "hidden"`), "the page to see its window hidden");
        await app.invoke("show_settings");
        await focusWindow("Kavel");
      }],
    ];
    for (const [way, leave] of waysOut) {
      mark = app.outputMark();
      await startRecording(app, "hotkey");
      await app.waitForOutput("Paused shortcut handling while a shortcut is recorded", { from: mark });
      await leave();
      await app.waitForOutput("Resumed shortcut handling", { from: mark });
      assert.equal(await listening(app, "hotkey"), false, way);
      await pressKeys("Control_L+Alt_L+space");
      await app.waitForOutput("Initiating dictation session", { from: mark });
      await app.waitForOutput("HoldToTalk: hotkey released via plugin -> stopping dictation", { from: mark });
    }
    assert.equal(app.readSettings().hotkey, "Ctrl+Alt+Space");
    assert.equal(app.readSettings().is_paused, false);
  } finally {
    await app.stop();
  }
});

// The recorder ends on the key-down of the combination it records; held on past the server's key
// repeat, that same press must not start a dictation. Through the physical keyboard device and
// through XTest (what on-screen keyboards and remote desktops type through).
test("a combination just recorded and still held starts nothing; pressed again, it dictates", async () => {
  const app = await launch({ settings: SETTINGS });
  try {
    await openView(app, "Settings");
    await focusWindow("Kavel");
    const cases = [
      { source: [], chord: "Control_L+Alt_L+k", text: "Ctrl+Alt+K" },
      { source: ["--xtest"], chord: "Control_L+Alt_L+j", text: "Ctrl+Alt+J" },
    ];
    for (const { source, chord, text } of cases) {
      const mark = app.outputMark();
      await startRecording(app, "hotkey");
      await app.waitForOutput("Paused shortcut handling while a shortcut is recorded", { from: mark });
      await pressKeys(...source, "--hold=1500", chord);
      await waitFor(() => app.readSettings().hotkey === text, `${text} stored as the dictation shortcut`);
      await app.waitForOutput("Resumed shortcut handling", { from: mark });
      assert.deepEqual(linesSince(app, mark, "Initiating dictation session"), [], `${text} held after recording`);

      // The new shortcut works: one dictation, from this press.
      await pressKeys(...source, chord);
      await app.waitForOutput("HoldToTalk: hotkey released via plugin -> stopping dictation", { from: mark });
      assert.equal(linesSince(app, mark, "Initiating dictation session").length, 1, text);
    }
  } finally {
    await app.stop();
  }
});
