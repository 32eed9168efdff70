// "Save the last recording" asks where with the system's save dialog, which proposes a name with
// the date and time a person reads ("Kavel recording 2026-03-07 09-05-12.wav") in the user's music
// folder or home; the chosen path is where the file goes; cancelling saves nothing and shows no error.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { launch, waitFor } from "./harness.mjs";

const run = promisify(execFile);
const xdotool = (...args) => run("/usr/bin/xdotool", args, { timeout: 10000 });
const TITLE = "Save the last recording";

// Answers the save dialog once it shows: Return keeps the proposed name, a path is typed over it,
// null presses Escape. Keys go through XTest to the dialog, focused directly (no window manager);
// it takes them in order, each acted on as it comes: nothing to wait for between them.
async function answerDialog(answer) {
  const { stdout } = await waitFor(
    () => xdotool("search", "--onlyvisible", "--name", `^${TITLE}$`).catch(() => null),
    "the save dialog",
  );
  await xdotool("windowfocus", "--sync", stdout.trim().split("\n").pop());
  if (answer === null) return xdotool("key", "Escape");
  if (answer !== "") {
    await xdotool("key", "ctrl+a");
    await xdotool("type", "--delay", "20", answer);
  }
  return xdotool("key", "Return");
}

// A second of a soft tone into the session's pipe microphone, so the pre-roll holds audio.
function speakIntoMicrophone() {
  const samples = Buffer.alloc(32000);
  for (let i = 0; i < 16000; i++) samples.writeInt16LE(Math.round(3000 * Math.sin((2 * Math.PI * 440 * i) / 16000)), i * 2);
  fs.writeFileSync(process.env.KAVEL_AUDIO_PIPE, samples);
}

const recordings = (folder) =>
  fs.readdirSync(folder).filter((name) => /^Kavel recording \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.wav$/.test(name));
const settingsText = (app) => app.script(`return document.querySelector('[data-view="settings"]').innerText`);

test("the save dialog proposes a name in the home folder, saves where chosen, and a cancel saves nothing", async () => {
  const app = await launch();
  const home = process.env.HOME;
  const before = new Set(recordings(home));
  try {
    await app.click("Settings", { within: "nav" });
    speakIntoMicrophone();
    // Until the tone has reached the pre-roll, there is nothing to save: try it somewhere else.
    const scratch = path.join(app.appdata, "scratch.wav");
    await waitFor(async () => "ok" in (await app.invoke("save_last_recording", { path: scratch })), "audio to save");

    await app.click(TITLE);
    await answerDialog("");
    const proposed = await waitFor(() => recordings(home).find((name) => !before.has(name)), "the proposed file in the home folder");
    const file = path.join(home, proposed);
    // Today's date, as the clock on the wall shows it.
    const today = new Date();
    const date = [today.getFullYear(), today.getMonth() + 1, today.getDate()].map((n) => String(n).padStart(2, "0")).join("-");
    assert.ok(proposed.startsWith(`Kavel recording ${date} `), proposed);
    assert.equal(fs.readFileSync(file).subarray(0, 4).toString(), "RIFF");
    await waitFor(async () => (await settingsText(app)).includes(`Saved as ${file}`), "the saved path on the page");
    fs.rmSync(file);

    const chosen = path.join(app.appdata, "chosen name.wav");
    await app.click(TITLE);
    await answerDialog(chosen);
    await waitFor(() => fs.existsSync(chosen), "the file at the chosen path");
    await waitFor(async () => (await settingsText(app)).includes(`Saved as ${chosen}`), "the chosen path on the page");

    const filesBefore = fs.readdirSync(app.appdata).length;
    await app.watchCalls();
    await app.click(TITLE);
    await answerDialog(null);
    // Once the page has had the dialog's answer and done what follows from it: no save call.
    const calls = await waitFor(async () => {
      const made = await app.calls();
      return made.find((call) => call.cmd === "choose_recording_path")?.settled && made;
    }, "the page to take the cancel");
    assert.deepEqual(calls.filter((call) => call.cmd === "save_last_recording"), []);
    assert.equal(fs.readdirSync(app.appdata).length, filesBefore);
    assert.deepEqual(recordings(home).filter((name) => !before.has(name)), []);
    const text = await settingsText(app);
    assert.doesNotMatch(text, /No recorded audio|Failed|error/i);
    await app.script(`document.querySelector('[data-view="settings"] .secret').scrollIntoView({ block: "center" })`);
    await app.screenshot("save-recording");
  } finally {
    await app.stop();
  }
});
