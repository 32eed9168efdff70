// Each view of the settings window, each onboarding step (hold and toggle) and each overlay state, at both window
// sizes (800x560 and 960x640): every control has an accessible name, axe-core finds no WCAG A/AA
// violation, nothing scrolls sideways, and a screenshot goes to the artefacts folder. Switching
// views opens each at its top with the focus on its heading.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { installModels } from "./fakes.mjs";
import { launch, QUIET_SETTINGS, waitFor } from "./harness.mjs";
import { capture, openView, pageProblems, settle, SIZES } from "./pages.mjs";

const VIEWS = [
  ["Home", "home"],
  ["Audio files", "audio-files"],
  ["Dictionary", "dictionary"],
  ["Snippets", "snippets"],
  ["Style", "style"],
  ["Models", "models"],
  ["Settings", "settings"],
];

// Overlay states with the payload the native side sends for each.
const OVERLAY_STATES = [
  { state: "listening" },
  { state: "transcribing" },
  { state: "done", word_count: 12, wpm: 140 },
  { state: "no_speech" },
  { state: "cant_type" },
  { state: "mic_disconnected" },
  { state: "listening", profile_name: "Email", profile_icon: "mail" },
  { state: "done", message: "Opened https://example.com" },
  { state: "error", message: "No speech model: get one on Kavel's Models page" },
  { state: "paused", message: "Dictation is paused: choose Resume Dictation in the tray menu" },
  { state: "error", message: "Needs the language model (Models page)" },
  { state: "cant_type", message: "Command failed: No Previous Dictation" },
  { state: "listening", transform_preview: "Quarterly numbers for the board a..." },
];

// Whether the pill's text is cut anywhere (clipped by the pill or running out of the window), or
// broken onto more lines than `lines`; with what was measured.
const pillCut = (app, lines) =>
  app.script(`const text = document.querySelector('[data-view="overlay"] .pill-text');
    const pill = text.closest(".pill").getBoundingClientRect();
    const shownLines = Math.round(text.clientHeight / parseFloat(getComputedStyle(text).lineHeight));
    const cut = text.scrollWidth > text.clientWidth + 1 || text.scrollHeight > text.clientHeight + 1 || shownLines > arguments[0] ||
      pill.left < 0 || pill.top < 0 || pill.right > innerWidth || pill.bottom > innerHeight;
    return cut ? { text: text.textContent, lines: shownLines, scroll: [text.scrollWidth, text.scrollHeight],
                   client: [text.clientWidth, text.clientHeight], pill: [pill.left, pill.top, pill.right, pill.bottom],
                   window: [innerWidth, innerHeight] } : null;`, lines);

test("every view at both sizes: named controls, no axe violation, no sideways scroll", async () => {
  const app = await launch();
  try {
    const problems = [];
    for (const [name, id] of VIEWS) {
      await openView(app, name);
      problems.push(...(await capture(app, `view-${id}`)));
    }
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});

test("each view opens at its top with the focus on its heading", async () => {
  const app = await launch();
  try {
    await app.resize(...SIZES[0]);
    const pairs = [["Style", "Models"], ["Models", "Settings"], ["Settings", "Style"]];
    for (const [from, to] of pairs) {
      await openView(app, from);
      await app.script(`const main = document.querySelector("main"); main.scrollTop = main.scrollHeight;`);
      assert.ok(await app.script(`return document.querySelector("main").scrollTop > 200`), `${from} scrolls`);
      await openView(app, to);
      const opened = await waitFor(
        () => app.script(`const main = document.querySelector("main");
          const focused = document.activeElement;
          return focused?.tagName === "H1" ? { top: main.scrollTop, heading: focused.textContent } : null;`),
        `the focus on the heading of ${to}`,
        5000,
      );
      assert.deepEqual(opened, { top: 0, heading: to }, `${from} → ${to}`);
    }
  } finally {
    await app.stop();
  }
});

// Onboarding from its first step to its last, each step captured at both sizes as `${mode}-N-title`;
// returns the page's problems and, per step and size, where the buttons are and what is around them.
async function walkOnboarding(app, mode) {
  const problems = [];
  const layout = [];
  for (let step = 1; ; ++step) {
    const title = await app.script(`return document.querySelector('[data-view="onboarding"] h1').textContent`);
    problems.push(...(await capture(app, `onboarding-${mode}-${step}-${title.toLowerCase().replaceAll(/[^a-z0-9]+/g, "-")}`)));
    // At both sizes the buttons are in view, with one divider above them, at one height on every step.
    for (const [width, height] of SIZES) {
      await app.resize(width, height);
      await settle(app);
      layout.push({ step: title, width, ...(await app.script(`const actions = document.querySelector('[data-view="onboarding"] .onboarding-actions');
        const before = actions.previousElementSibling;
        const last = before.classList.contains("onboarding-body") ? before.lastElementChild : before;
        const rule = (element, side) => element.matches("input, textarea, select, button") ? "0px" : getComputedStyle(element)[side];
        return { inView: actions.getBoundingClientRect().bottom <= window.innerHeight, top: actions.getBoundingClientRect().top,
                 dividers: [rule(last, "borderBottomWidth"), rule(actions, "borderTopWidth")].filter((w) => w !== "0px").length };`)) });
    }
    if (title === "Microphone") {
      // A hint appearing below does not move the card.
      const top = () => app.script(`return document.querySelector('[data-view="onboarding"]').getBoundingClientRect().top`);
      const before = await top();
      await app.click("Test the microphone", { within: '[data-view="onboarding"]' });
      await waitFor(async () => (await app.script(`return document.querySelector('[data-view="onboarding"]').innerText`)).includes("the bar should move"),
        "the microphone hint");
      await settle(app);
      assert.equal(await top(), before);
      await app.click("Stop the test", { within: '[data-view="onboarding"]' });
    }
    const next = await app.script(
      `return [...document.querySelectorAll('[data-view="onboarding"] .onboarding-actions button')].at(-1).textContent.trim()`,
    );
    if (next === "Finish") {
      // No model was downloaded: the last step says what is still missing.
      assert.match(await app.script(`return document.querySelector('[data-view="onboarding"]').innerText`),
        /One thing is still missing: a speech model\./);
      return { problems, layout };
    }
    await goToStep(app, next, title);
  }
}

// Presses `button` in the button row and waits for the step after `title`.
async function goToStep(app, button, title) {
  await app.click(button, { within: '[data-view="onboarding"] .onboarding-actions' });
  await waitFor(
    () => app.script(`return document.querySelector('[data-view="onboarding"] h1').textContent`).then((t) => t !== title),
    `the step after "${title}"`,
  );
}

test("onboarding, every step in both modes at both sizes: named controls, no axe violation, buttons in one place", async () => {
  const app = await launch({ settings: null });
  try {
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="onboarding"]')`), "the onboarding view");
    const hold = await walkOnboarding(app, "hold");
    // Back to the shortcut, Toggle chosen there, and the whole way again from the start.
    for (const title of ["Finish", "Try it", "Speech model"]) await goToStep(app, "Back", title);
    const mode = await app.driver.findElement({ css: '[data-view="onboarding"] [data-setting="mode"]' });
    await mode.sendKeys(Key.ARROW_DOWN);
    await waitFor(() => app.readSettings().mode === "toggle", "toggle mode in settings.json");
    for (const title of ["Shortcut", "Microphone"]) await goToStep(app, "Back", title);
    const toggle = await walkOnboarding(app, "toggle");

    assert.deepEqual([...hold.problems, ...toggle.problems], []);
    const layout = [...hold.layout, ...toggle.layout];
    assert.deepEqual(layout.filter((l) => !l.inView || l.dividers !== 1), []);
    for (const [width] of SIZES) {
      const tops = layout.filter((l) => l.width === width).map((l) => `${l.step}: ${l.top}`);
      assert.equal(new Set(layout.filter((l) => l.width === width).map((l) => l.top)).size, 1, `the buttons move at ${width}: ${tops.join(", ")}`);
    }
  } finally {
    await app.stop();
  }
});

// The overlay is all a user sees outside Kavel's window: every text it shows is there whole, in
// both looks.
test("every overlay state shows its whole text, has named controls and no axe violation, and is captured", async () => {
  const app = await launch();
  try {
    await app.useWindow("overlay");
    await app.invoke("show_overlay"); // a hidden window is never painted, so never captured
    const problems = [];
    // Every state in the default look; those with a text of their own in the compact one too.
    const looks = [["dynamic_island", OVERLAY_STATES],
      ["compact_capsule", OVERLAY_STATES.filter((p) => p.message || p.transform_preview || p.profile_name)]];
    for (const [look, payloads] of looks) {
      // Stored (the overlay reads the settings again when a dictation starts) and announced.
      assert.deepEqual(await app.invoke("update_overlay_style", { style: look }), { ok: null });
      await app.dispatch("settings-updated", (await app.invoke("get_settings")).ok);
      for (const payload of payloads) {
        await app.dispatch("dictation-state", payload);
        await waitFor(
          () => app.script(`const pill = document.querySelector('[data-view="overlay"] [data-state]');
            return pill?.dataset.state === arguments[0] && pill.textContent.includes(arguments[1]) &&
              pill.querySelector(".pill-detail").textContent === arguments[2] && pill.matches(arguments[3])`,
          payload.state, payload.message ?? "", payload.transform_preview ?? payload.profile_name ?? "", `.style-${look} .pill`),
          `the overlay in state ${payload.state}`,
        );
        await settle(app);
        const shown = await app.script(`return document.querySelector('[data-view="overlay"]').textContent`);
        if (payload.profile_name) assert.ok(shown.includes(payload.profile_name), `${payload.state}: "${shown}" lacks the profile`);
        // A message may take two lines; a state's own word beside a detail keeps to one.
        const cut = await pillCut(app, payload.message ? 2 : 1);
        if (cut) problems.push({ look, state: payload.state, cut });
        const label = [payload.state, payload.profile_name, payload.message ? "message" : null].filter(Boolean).join("-");
        const text = payload.message ?? payload.transform_preview;
        const name = `overlay-${look === "compact_capsule" ? "compact-" : ""}${label}${text ? `-${text.slice(0, 24)}` : ""}`;
        problems.push(...(await pageProblems(app, name)));
        await app.screenshot(name.replaceAll(/[^a-z0-9-]+/gi, "_"));
      }
    }
    assert.deepEqual(problems, []);
    // Nobody clicks the overlay: its sound cues need a context that starts without a gesture.
    await app.script(`window.__cues = new AudioContext();`);
    await waitFor(async () => (await app.script(`return window.__cues.state`)) === "running", "an audio context running");
  } finally {
    await app.stop();
  }
});

// ---- states that must say what is so ----

// A second of silence as a 16 kHz mono WAV: decodes, and needs a speech model to go further.
function silentWav(file) {
  const data = Buffer.alloc(32000);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVEfmt ", 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(16000, 24);
  header.writeUInt32LE(32000, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
  return file;
}

const LONG_TEXT = Array.from({ length: 60 }, (_, i) => `word${i}`).join(" ");
const viewText = (app, id) => app.script(`return document.querySelector('[data-view="${id}"]')?.innerText ?? ""`);
const toastText = (app) => app.script(`return document.querySelector(".toast").textContent.trim()`);

test("Home: pause and a missing model are both said, the status follows the dictation, long entries are cut short", async () => {
  const history = [{ id: "hist-1765900000000", text: LONG_TEXT, timestamp: 1765900000000, formatted_time: "15:46 UTC",
    duration_ms: 2400, model_name: "ggml-base.en-q5_1.bin", wpm: 100, word_count: 60 }];
  const app = await launch({ settings: { ...QUIET_SETTINGS, is_paused: true }, files: { "history.json": history } });
  try {
    await waitFor(async () => (await viewText(app, "home")).includes("No speech model yet."), "the missing model on Home");
    assert.match(await viewText(app, "home"), /Dictation is paused\./);
    const entry = `[data-view="home"] li`;
    const shortText = await app.script(`return document.querySelector('${entry} .item-text').textContent`);
    assert.ok(shortText.endsWith("…") && shortText.length < LONG_TEXT.length, shortText);
    assert.deepEqual(await capture(app, "home-paused-no-model-long-entry"), []);
    await app.click("Show all", { within: entry });
    await waitFor(async () => (await app.script(`return document.querySelector('${entry} .item-text').textContent`)) === LONG_TEXT,
      "the whole entry");

    // A switch says nothing in the toast: it shows its state itself. Its last step re-reads the
    // settings, after any toast it would have shown.
    const mark = app.outputMark();
    await app.click("Pause dictation");
    await waitFor(() => app.readSettings().is_paused === false, "the pause off in settings.json");
    await app.waitForOutput("kavel: get_settings answered", { from: mark });
    assert.equal(await toastText(app), "");

    // With a model the status follows the dictation; cancelling is not the page's primary action.
    installModels(app, ["ggml-base.en-q5_1.bin"]);
    await openView(app, "Models");
    await openView(app, "Home");
    await waitFor(async () => (await viewText(app, "home")).includes("Ready for dictation."), "Home ready");
    for (const [state, text] of [["listening", "Listening…"], ["transcribing", "Transcribing…"]]) {
      await app.dispatch("dictation-state", { state });
      await waitFor(async () => (await viewText(app, "home")).includes(text), text);
      assert.doesNotMatch(await viewText(app, "home"), /Ready for dictation/);
    }
    const cancel = await app.find("Cancel dictation", { within: '[data-view="home"]' });
    assert.match(await cancel.getAttribute("class"), /\bsecondary\b/);
    assert.deepEqual(await capture(app, "home-transcribing"), []);
    await app.dispatch("dictation-state", { state: "idle" });
    await waitFor(async () => (await viewText(app, "home")).includes("Ready for dictation."), "Home ready again");
  } finally {
    await app.stop();
  }
});

test("Home: a transform entry shows its instruction and its result, marked as a transform; the stored text stays", async () => {
  const stored = "[Transformed] make it formal -> Dear team,\nthe meeting moves to Friday.";
  const entry = (id, text, timestamp) => ({ id, text, timestamp, formatted_time: "15:46 UTC", duration_ms: 2400,
    model_name: "ggml-base.en-q5_1.bin", wpm: 100, word_count: 8 });
  const history = [entry("hist-1765900000000", stored, 1765900000000), entry("hist-1765800000000", "An ordinary dictation.", 1765800000000)];
  const app = await launch({ files: { "history.json": history } });
  try {
    const shown = await waitFor(
      () => app.script(`const items = [...document.querySelectorAll('[data-view="home"] li')];
        return items.length === 2 ? items.map((li) => ({ kind: li.dataset.kind, label: li.querySelector(".item-label")?.textContent ?? null,
          text: li.querySelector(".item-text").textContent, all: li.innerText })) : null;`),
      "the two entries on Home",
    );
    assert.deepEqual(shown.map(({ kind, label, text }) => ({ kind, label, text })), [
      { kind: "transform", label: "Transform make it formal", text: "Dear team,\nthe meeting moves to Friday." },
      { kind: "dictation", label: null, text: "An ordinary dictation." },
    ]);
    assert.doesNotMatch(shown[0].all, /\[Transformed\]| -> /);
    assert.deepEqual(await capture(app, "home-transform-entry", { show: '[data-view="home"] li[data-kind="transform"]' }), []);
    assert.equal(app.readJson("history.json")[0].text, stored);
  } finally {
    await app.stop();
  }
});

test("Models: the recommended few first, the rest behind More models; key fields line up; unload only what is loaded", async () => {
  const app = await launch();
  try {
    await openView(app, "Models");
    const shownRows = () => app.script(`return [...document.querySelectorAll('[data-view="models"] [data-model]')]
      .filter((row) => row.offsetParent !== null).map((row) => row.dataset.model)`);
    await waitFor(async () => (await shownRows()).includes("base.en"), "the speech models");
    assert.deepEqual((await shownRows()).filter((id) => !id.startsWith("qwen") && !id.startsWith("mistral")),
      ["base.en", "small.en-q5_1", "base", "small"]);
    // The notice is a tinted note, not a box drawn like a text field.
    const notice = await app.script(`const style = getComputedStyle(document.querySelector('[data-view="models"] [data-notice="no-speech-model"]'));
      return [style.borderTopWidth, style.borderRightWidth]`);
    assert.deepEqual(notice, ["0px", "0px"]);
    // The key rows (a field to type a key, or a stored key) start their controls at one place;
    // their labels do not repeat the engine's name. Keys stored by earlier tests may be there.
    const rows = await waitFor(async () => {
      const found = await app.script(`return [...document.querySelectorAll('[data-view="models"] .key-field')].map((row) => ({
        label: row.firstElementChild.firstChild.textContent.trim(), left: row.children[1].getBoundingClientRect().left }))`);
      return found.length >= 2 ? found : null;
    }, "the cloud engines' key rows");
    for (const row of rows) {
      assert.ok(["API key", "Key stored"].includes(row.label), JSON.stringify(rows));
      assert.equal(row.left, rows[0].left, JSON.stringify(rows));
    }
    // No speech model is loaded: the page says so and offers no unload.
    await waitFor(async () => (await viewText(app, "models")).includes("The speech model is not loaded."), "the memory card");
    const unload = await app.find("Unload speech model", { within: '[data-view="models"]' });
    assert.equal(await unload.isEnabled(), false);
    assert.deepEqual(await capture(app, "models-recommended", { show: '[data-engine]' }), []);

    await app.click(/^More models \(\d+\)$/, { within: '[data-view="models"]' });
    await waitFor(async () => (await shownRows()).includes("large-v3-q5_0"), "the other models");
    assert.deepEqual(await capture(app, "models-more", { show: "#more-models" }), []);
  } finally {
    await app.stop();
  }
});

test("Models: deleting asks on the line under the name, the row keeps its shape", async () => {
  const app = await launch();
  try {
    const folder = installModels(app, ["ggml-small.en-q5_1.bin", "qwen2.5-1.5b-instruct-q4_k_m.gguf"]);
    await openView(app, "Models");
    // The name's line boxes, where the name ends and where the question starts, the row's height.
    const shape = (row) => app.script(`const row = document.querySelector(arguments[0]);
      const name = row.querySelector(".item-text strong");
      const question = row.querySelector('[role="group"]');
      return { nameLines: name.getClientRects().length, nameBottom: name.getBoundingClientRect().bottom,
               questionTop: question ? question.getBoundingClientRect().top : null, height: row.getBoundingClientRect().height };`, row);
    const problems = [];
    for (const [id, answer] of [["small.en-q5_1", "Keep"], ["qwen2.5-1.5b", "Delete model"]]) {
      const row = `[data-view="models"] li[data-model="${id}"]`;
      await app.find("Delete", { within: row, roles: ["button"] });
      await app.resize(...SIZES[1]);
      await settle(app);
      const before = await shape(row);
      await app.click("Delete", { within: row });
      await waitFor(async () => (await shape(row)).questionTop !== null, `the question on ${id}`);
      problems.push(...(await capture(app, `models-delete-question-${id}`, { show: row })));
      const asking = await shape(row);
      assert.equal(asking.nameLines, 1, `${id}: the name stays on one line`);
      assert.ok(asking.questionTop >= asking.nameBottom, `${id}: the question is under the name ${JSON.stringify(asking)}`);
      assert.ok(asking.height - before.height <= 24, `${id}: the row keeps its height ${JSON.stringify({ before, asking })}`);
      assert.equal(await app.script("return document.activeElement.textContent"), "Delete model");
      await app.click(answer, { within: row });
      await waitFor(async () => (await shape(row)).questionTop === null, `the question on ${id} answered`);
      if (answer === "Keep") {
        await waitFor(() => app.script(`const focused = document.activeElement;
          return focused.closest("li")?.dataset.model === arguments[0] && focused.textContent === "Delete"`, id), "the focus back on Delete");
      }
    }
    // "Keep" leaves the model; "Delete model" deletes it.
    assert.ok(fs.existsSync(path.join(folder, "ggml-small.en-q5_1.bin")));
    await waitFor(() => !fs.existsSync(path.join(folder, "qwen2.5-1.5b-instruct-q4_k_m.gguf")), "the language model's file deleted");
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});

test("Audio files: no model said at the drop area; jobs show when they were added and a progress figure; a failed job is not called queued and can be tried again", async () => {
  const app = await launch();
  try {
    await openView(app, "Audio files");
    await waitFor(() => app.script(`return !!document.querySelector('[data-view="audio-files"] .dropzone [data-notice="no-speech-model"]')`),
      "the missing model at the drop area");
    const file = silentWav(path.join(app.appdata, "take.wav"));
    await app.dispatch("shell://drag-drop", { paths: [file] });
    const failed = `[data-view="audio-files"] li[data-status="failed"]`;
    const sentence = await waitFor(() => app.script(`return document.querySelector('${failed} .error p')?.textContent ?? null`),
      "the failed job", 30000);
    assert.equal(sentence, "There is no speech model on this computer yet. Download one on the Models page, then try again.");
    assert.doesNotMatch(await toastText(app), /queued/);
    await app.find("Try again", { within: failed, roles: ["button"] });

    // The same file again, and a job of another file as it runs: each row says when it was added.
    await app.dispatch("shell://drag-drop", { paths: [file] });
    await waitFor(() => app.script(`return document.querySelectorAll('${failed}').length === 2`), "the second job")
      .catch(async (error) => {
        // What the rows and the jobs' log say, so that a run that fails here can be read afterwards.
        const rows = await app.script(`return [...document.querySelectorAll('[data-view="audio-files"] li')].map((li) => li.dataset.status)`);
        const log = app.output().split("\n").filter((line) => /job|audio|file/i.test(line)).slice(-30).join("\n");
        throw new Error(`${error.message}; rows ${JSON.stringify(rows)}\n${log}`);
      });
    await app.dispatch("file-job-updated", { file_id: `job-${Date.now().toString(16)}-0001`, file_path: "/tmp/talk.mp3",
      filename: "talk.mp3", file_size_bytes: 1000, duration_seconds: 95, status: "transcribing", progress_percent: 42.5,
      transcript: "So far", segments: [], error_message: null });
    // And one waiting behind it.
    await app.dispatch("file-job-updated", { file_id: `job-${Date.now().toString(16)}-0002`, file_path: "/tmp/later.mp3",
      filename: "later.mp3", file_size_bytes: 1000, duration_seconds: 0, status: "queued", progress_percent: 0,
      transcript: null, segments: [], error_message: null });
    const metas = await waitFor(async () => {
      const found = await app.script(`return [...document.querySelectorAll('[data-view="audio-files"] li .item-meta')].map((p) => p.textContent)`);
      return found.length >= 6 ? found : null;
    }, "the rows' details");
    assert.equal(metas.filter((text) => /^Added \d/.test(text)).length, 4, JSON.stringify(metas));
    assert.ok(metas.includes("43%"), JSON.stringify(metas));
    assert.deepEqual(await capture(app, "audio-files-jobs"), []);
    assert.deepEqual(await capture(app, "audio-files-jobs-running", { show: '[data-view="audio-files"] li[data-status="queued"]' }), []);
  } finally {
    await app.stop();
  }
});

// The profile editors' forms, new and inline: the app profile's below the list, apart from it,
// with the note that app profiles are off; a cleanup profile's in its row; the history switches.
test("the profile forms and the history switches at both sizes", async () => {
  const app = await launch();
  try {
    const problems = [];
    await openView(app, "Style");
    await app.click("New app profile");
    problems.push(...(await capture(app, "style-app-profile-new", { show: "#app-new-name" })));
    await app.click("Cancel", { within: '[data-section="app-profiles"] form' });
    await app.click("Edit Bug Report");
    problems.push(...(await capture(app, "style-cleanup-profile-edit", { show: "#profile-edit-name" })));
    await openView(app, "Settings");
    problems.push(...(await capture(app, "settings-history", { show: '[data-setting="sync_history"]' })));
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});
