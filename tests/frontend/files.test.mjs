// Files from the desktop into the page: paths of files dropped on the window arrive as the
// shell's drop event, and "plugin:dialog|open" answers with the paths chosen in the native
// dialog (null when cancelled). A file that is not audio fails with a plain sentence, the
// decoder's exact text behind "Details", and a badge that says "Failed" in its own colour. A
// failed job can be tried again as a new job of the same file; a job in any state has one way
// to remove it.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { launch, waitFor } from "./harness.mjs";
import { capture, openView } from "./pages.mjs";

const run = promisify(execFile);
const xdotool = (...args) => run("/usr/bin/xdotool", args, { timeout: 10000 });

// Audio files with names that need care: a space, non-ASCII letters.
function makeFiles(folder) {
  return ["one take.wav", "zwei-Übung.mp3"].map((name) => {
    const file = path.join(folder, name);
    fs.writeFileSync(file, "not really audio");
    return file;
  });
}

// Answers the dialog titled `title` once it shows: types `file` into its location field and
// accepts, or presses Escape when `file` is null. Keys go through XTest to the focused window,
// which takes them in order and acts on each as it comes (Ctrl+L puts the focus in the location
// field before the next key is read). Only the acceptance waits: the dialog looks the typed path
// up on a timer of its own and takes Return once it has, so Return goes to the dialog's window
// (not wherever the focus is) until the dialog is gone.
async function answerDialog(title, file) {
  const search = () => xdotool("search", "--onlyvisible", "--name", `^${title}$`);
  const { stdout } = await waitFor(() => search().catch(() => null), `the dialog "${title}"`);
  const id = stdout.trim().split("\n").pop();
  await xdotool("windowfocus", "--sync", id); // no window manager: focus it directly
  if (file === null) {
    await xdotool("key", "Escape");
    return;
  }
  await xdotool("key", "ctrl+l");
  await xdotool("type", "--delay", "20", file);
  await waitFor(async () => {
    await xdotool("key", "--window", id, "Return").catch(() => {});
    // The search ends with 1 when no window matches; any other failure says nothing.
    return search().then(() => false, (error) => { if (error.code === 1) return true; throw error; });
  }, `the dialog "${title}" to take the path`);
}

test("the open dialog answers the chosen path, an array when multiple, null when cancelled", async () => {
  const app = await launch();
  try {
    const [first] = makeFiles(app.appdata);
    const cases = [
      { options: { title: "Pick one", filters: [{ name: "Audio", extensions: ["wav", "mp3"] }] }, answer: first, want: first },
      { options: { title: "Pick many", multiple: true }, answer: first, want: [first] },
      { options: { title: "Pick none" }, answer: null, want: null },
    ];
    for (const { options, answer, want } of cases) {
      const reply = app.invoke("plugin:dialog|open", { options });
      await answerDialog(options.title, answer);
      assert.deepEqual(await reply, { ok: want }, options.title);
    }
  } finally {
    await app.stop();
  }
});

const jobNames = (app) =>
  app.script(`return [...document.querySelectorAll('[data-view="audio-files"] li strong')].map((e) => e.textContent)`);

test("the audio files view queues what the dialog chose", async () => {
  const app = await launch();
  try {
    const [file] = makeFiles(app.appdata);
    await app.click("Audio files", { within: "nav" });
    await app.click("Choose files…");
    await answerDialog("Open File", file);
    await waitFor(async () => (await jobNames(app)).includes(path.basename(file)), "the chosen file in the job list");
  } finally {
    await app.stop();
  }
});

// A file whose name is not UTF-8 ("caf" and the Latin-1 byte of "é"), legal on Linux; the page
// gets it as its file URL, which leads back to the same bytes.
function makeLatin1File(folder) {
  fs.writeFileSync(Buffer.concat([Buffer.from(path.join(folder, "caf")), Buffer.from([0xe9]), Buffer.from(".wav")]),
    "not really audio");
  return `file://${encodeURI(folder)}/caf%E9.wav`;
}

test("files dropped on the window reach the page as the drop event with their paths, and get queued", async () => {
  const app = await launch();
  let source;
  try {
    const files = [...makeFiles(app.appdata), makeLatin1File(app.appdata)];
    await app.driver.manage().window().setRect({ x: 300, y: 0, width: 800, height: 560 });
    await app.click("Audio files", { within: "nav" });
    await app.script(`window.__drops = [];
      window.addEventListener("shell://drag-drop", (e) => window.__drops.push(e.detail));`);

    source = spawn("/usr/bin/python3", [path.join(import.meta.dirname, "drag_source.py"), "0", "0", ...files], {
      stdio: ["pipe", "pipe", "inherit"],
    });
    let said = "";
    source.stdout.on("data", (chunk) => (said += chunk));
    const sourceSaid = (line) => said.split("\n").includes(line);
    await waitFor(() => sourceSaid("ready"), "the drag source window");
    await xdotool("mousemove", "--sync", "60", "30");
    await xdotool("mousedown", "1");
    await xdotool("mousemove", "--sync", "90", "45"); // past the drag threshold
    await waitFor(() => sourceSaid("dragging"), "the drag to begin");
    // The source sends the window a position on each motion and drops on the release only once
    // the window's answer to one has accepted the drag: move over it until then.
    let step = 0;
    await waitFor(async () => {
      await xdotool("mousemove", "--sync", String(600 + (step++ % 2) * 10), "300");
      return sourceSaid("accepted");
    }, "the window to accept the drag");
    await xdotool("mouseup", "1");

    const drops = await waitFor(
      async () => {
        const seen = await app.script("return window.__drops");
        return seen.length > 0 ? seen : null;
      },
      "the drop event in the page",
    );
    assert.equal(drops.length, 1);
    assert.deepEqual(drops[0].paths, files);
    assert.equal(typeof drops[0].position.x, "number");
    const names = ["one take.wav", "zwei-Übung.mp3", "Audio File"];
    await waitFor(async () => (await jobNames(app)).sort().join("|") === names.sort().join("|"), "the dropped files in the job list");
    // The file with the Latin-1 name was found: its size was read, and it failed only on its content.
    const { ok: jobs } = await app.invoke("get_audio_file_jobs");
    const latin1 = jobs.find((job) => job.file_path === files[2]);
    assert.equal(latin1.file_size_bytes, "not really audio".length);
    assert.doesNotMatch(latin1.error_message ?? "", /No such file/);
  } finally {
    source?.stdin.end();
    source?.kill();
    await app.stop();
  }
});

test("a file that is not audio fails with a plain sentence, the exact text behind Details", async () => {
  const app = await launch();
  try {
    const [file] = makeFiles(app.appdata);
    await openView(app, "Audio files");
    assert.deepEqual((await app.invoke("queue_audio_files", { filePaths: [file] })).ok?.length, 1);
    const row = `[data-view="audio-files"] li[data-status="failed"]`;
    const shown = await waitFor(
      () => app.script(`const row = document.querySelector('${row}');
        if (!row) return null;
        const badge = row.querySelector(".badge");
        return { badge: badge.textContent, colour: getComputedStyle(badge).color, sentence: row.querySelector(".error p")?.textContent,
                 detail: row.querySelector(".error code")?.textContent };`),
      "the failed job",
      30000,
    );
    assert.equal(shown.badge, "Failed");
    assert.equal(shown.sentence, "This file is not an audio or video file Kavel can read.");
    assert.match(shown.detail, /^Unsupported audio format or corrupt container: /);
    // Not the plain grey of the other badges.
    const plain = await app.script(`const probe = document.createElement("span"); probe.className = "badge";
      document.body.append(probe); const colour = getComputedStyle(probe).color; probe.remove(); return colour;`);
    assert.notEqual(shown.colour, plain);
    assert.deepEqual(await capture(app, "error-audio-files-not-audio", { show: row }), []);
  } finally {
    await app.stop();
  }
});

test("a failed job is tried again as a new job of the same file; a waiting job has one way to remove it", async () => {
  const app = await launch();
  try {
    const [file] = makeFiles(app.appdata);
    await openView(app, "Audio files");
    const { ok: [first] } = await app.invoke("queue_audio_files", { filePaths: [file] });
    const failed = `[data-view="audio-files"] li[data-status="failed"]`;
    await app.click("Try again", { within: failed, timeout: 30000 });
    const jobs = await waitFor(async () => {
      const { ok: now } = await app.invoke("get_audio_file_jobs");
      return now.length === 1 && now[0].file_id !== first.file_id ? now : null;
    }, "the failed job replaced by a new one");
    assert.equal(jobs[0].file_path, file);
    await waitFor(() => app.script(`return document.querySelectorAll('[data-view="audio-files"] li').length === 1`), "one row");

    // A waiting job: the bin alone, and it takes the job away.
    await app.dispatch("file-job-updated", { file_id: `job-${Date.now().toString(16)}-0002`, file_path: "/tmp/later.wav",
      filename: "later.wav", file_size_bytes: 1000, duration_seconds: 0, status: "queued", progress_percent: 0,
      transcript: null, segments: [], error_message: null });
    const waiting = `[data-view="audio-files"] li[data-status="queued"]`;
    await app.find("Remove later.wav", { within: waiting });
    assert.deepEqual(await app.script(`return [...document.querySelector(arguments[0]).querySelectorAll("button")]
      .map((b) => b.getAttribute("aria-label") ?? b.textContent.trim())`, waiting), ["Remove later.wav"]);
    await app.click("Remove later.wav", { within: waiting });
    await waitFor(() => app.script(`return !document.querySelector(arguments[0])`, waiting), "the waiting job removed");
  } finally {
    await app.stop();
  }
});
