// Every preference control, used by keyboard only, against its settings.json key: a switch
// flips with Space, a list moves with an arrow key, a slider steps with an arrow key, and the
// stored value is then the one the control shows. A setter whose subsystem is not in this build
// shows "… is not available in this build yet" at its control instead, and nothing is stored.
// The MCP switch shows the stored choice, and under it whether the server runs: with its port
// taken, that it does not and why, with another port or the switch as the ways out. A choice from
// a list, the slider and the MCP switch say nothing in the toast: the control shows the change. A switch nothing in this build acts on is off and
// disabled with the reason, and a control that does nothing in the current mode is not shown.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { closedPort, occupiedPort } from "./fakes.mjs";
import { launch, QUIET_SETTINGS, waitFor } from "./harness.mjs";
import { capture, notedToasts, noteToasts, openView } from "./pages.mjs";

// [view in the navigation, settings.json key]. Within a view, a control that another one shows
// or hides comes before it (the tone before smart cleanup, the mode before stop-after-silence).
const PREFERENCES = [
  ["Home", "is_paused"],
  ["Settings", "mode"],
  ["Settings", "auto_stop_silence"],
  ["Settings", "injection_method"],
  ["Settings", "add_trailing_space"],
  ["Settings", "auto_copy_to_clipboard"],
  ["Settings", "media_pause_enabled"],
  ["Settings", "sound_cues"],
  ["Settings", "mic_device"],
  ["Settings", "whisper_sensitivity"],
  ["Settings", "whisper_mode"],
  ["Settings", "overlay_style"],
  ["Settings", "overlay_position"],
  ["Settings", "overlay_theme"],
  ["Settings", "overlay_show_timer"],
  ["Settings", "history_enabled"],
  ["Settings", "start_on_boot"],
  ["Settings", "mcp_server_enabled"],
  ["Style", "remove_filler_words"],
  ["Style", "auto_capitalize"],
  ["Style", "collapse_repeated_words"],
  ["Style", "spoken_commands"],
  ["Style", "self_correction_enabled"],
  ["Style", "punctuation_density"],
  ["Style", "auto_list_formatting"],
  ["Style", "numbers_and_units_formatting"],
  ["Style", "inline_math_enabled"],
  ["Style", "smart_question_detection"],
  ["Style", "smart_continuation_casing"],
  ["Style", "smart_datetime_formatting"],
  ["Style", "smart_url_email_formatting"],
  ["Style", "smart_enclosures_enabled"],
  ["Style", "smart_casing_formatting"],
  ["Style", "smart_table_formatting"],
  ["Style", "markdown_formatting_enabled"],
  ["Style", "tech_jargon_formatting"],
  ["Style", "smart_paths_and_callouts"],
  ["Style", "smart_coding_snippets"],
  ["Style", "smart_tone_and_directives"],
  ["Style", "spoken_emojis_enabled"],
  ["Style", "conversational_acronyms_enabled"],
  ["Style", "smart_multilingual_mode"],
  ["Style", "smart_cleanup_tone"],
  ["Style", "smart_cleanup_enabled"],
  ["Style", "per_app_profiles_enabled"],
  ["Style", "translation_mode"],
  ["Style", "dev_mode_auto_detect"],
  ["Style", "voice_commands_enabled"],
  ["Style", "dev_mode_enabled"],
  ["Style", "transform_selection_enabled"],
  ["Models", "language"],
];

// Shortcut recorders: Enter starts the recording, the chord is the shortcut.
const SHORTCUTS = [
  ["Settings", "hotkey", Key.chord(Key.CONTROL, Key.SHIFT, "k"), "Ctrl+Shift+K"],
  ["Style", "transform_hotkey", Key.chord(Key.CONTROL, Key.ALT, "t"), "Ctrl+Alt+T"],
];

const NOT_BUILT = "is not available in this build yet";

// The control's kind, its shown value and the text around it (its setting's block).
function describe(app, key) {
  return app.script(
    `const el = document.querySelector('[data-setting="' + arguments[0] + '"]');
     if (!el) return null;
     const value = el.type === "checkbox" ? el.checked : el.tagName === "SELECT" || el.type === "range" ? el.value : null;
     const options = el.tagName === "SELECT" ? [...el.options].map((o) => o.value) : null;
     const block = el.closest(".setting") ?? el.parentElement;
     return { kind: el.type, value, options, index: el.selectedIndex ?? null,
              step: el.step ? Number(el.step) : null, max: el.max ? Number(el.max) : null, text: block.innerText };`,
    key,
  );
}

// The keys that change the control, and the value it then shows.
function keyboardChange(control) {
  switch (control.kind) {
    case "checkbox":
      return { keys: Key.SPACE, shown: !control.value };
    case "select-one": {
      const down = control.index + 1 < control.options.length;
      return { keys: down ? Key.ARROW_DOWN : Key.ARROW_UP, shown: control.options[control.index + (down ? 1 : -1)] };
    }
    case "range": {
      const up = Number(control.value) + control.step <= control.max;
      return { keys: up ? Key.ARROW_RIGHT : Key.ARROW_LEFT, shown: String(Number(control.value) + (up ? 1 : -1) * control.step) };
    }
    default:
      throw new Error(`no keyboard rule for a control of kind ${control.kind}`);
  }
}

const stored = (app, key) => app.readSettings()[key];
const storedAs = (value, shown) =>
  typeof shown === "boolean" ? Boolean(value) === shown : typeof value === "number" ? value === Number(shown) : String(value ?? "") === shown;

test("every preference control changes its settings.json key by keyboard", async (t) => {
  // The MCP switch starts a server: on a port of its own, never the default one.
  const app = await launch({ settings: { ...QUIET_SETTINGS, mcp_port: 20000 + (process.pid % 20000) } });
  const outcome = {};
  try {
    let view = null;
    for (const [viewName, key] of PREFERENCES) {
      if (viewName !== view) {
        await openView(app, viewName);
        view = viewName;
      }
      const before = await waitFor(() => describe(app, key), `the control of ${key} in ${viewName}`, 5000);
      const { keys, shown } = keyboardChange(before);
      await app.driver.findElement({ css: `[data-setting="${key}"]` }).sendKeys(keys);
      outcome[key] = await waitFor(
        async () => {
          const now = await describe(app, key);
          if (now?.text.includes(NOT_BUILT)) return "not built";
          return storedAs(stored(app, key), shown) && now?.value === shown ? "stored" : null;
        },
        `${key} to be stored as ${JSON.stringify(shown)}`,
        10000,
      );
      if (outcome[key] === "not built") assert.equal(storedAs(stored(app, key), before.value), true, `${key} changed although refused`);
    }
    for (const [viewName, key, chord, text] of SHORTCUTS) {
      await openView(app, viewName);
      const recorder = await app.driver.findElement({ css: `[data-setting="${key}"]` });
      await recorder.sendKeys(Key.ENTER);
      await recorder.sendKeys(chord);
      outcome[key] = await waitFor(
        async () => {
          if ((await describe(app, key))?.text.includes(NOT_BUILT)) return "not built";
          return stored(app, key) === text ? "stored" : null;
        },
        `${key} stored as ${text}`,
        10000,
      );
    }
  } finally {
    await app.stop();
  }
  const refused = Object.keys(outcome).filter((key) => outcome[key] === "not built");
  if (refused.length) t.diagnostic(`not in this build: ${refused.join(", ")}`);
  const all = [...PREFERENCES, ...SHORTCUTS].map(([, key]) => key);
  assert.deepEqual(Object.keys(outcome).sort(), [...all].sort());
  // Most preferences belong to subsystems that are built: a front end that only ever shows the
  // refusal would pass the loop above.
  const storedCount = Object.values(outcome).filter((o) => o === "stored").length;
  assert.ok(storedCount >= all.length - 5, `only ${storedCount} of ${all.length} stored: ${JSON.stringify(outcome)}`);
});

// The MCP switch, and the status under it with its text on one line (null: none shown).
const mcpState = (app) =>
  app.script(`const toggle = document.querySelector('[data-setting="mcp_server_enabled"]');
    const status = document.getElementById("mcp-status");
    return { on: toggle.checked, status: status ? status.textContent.replace(/\\s+/g, " ").trim() : null,
             described: toggle.getAttribute("aria-describedby") ?? "" };`);

// Waits for the switch and status to be as `wanted`; a time-out says what they were instead.
async function mcpStateWhere(app, wanted, what) {
  let state = null;
  try {
    return await waitFor(async () => {
      state = await mcpState(app);
      return Object.entries(wanted).every(([key, value]) => state[key] === value) ? state : null;
    }, what);
  } catch (error) {
    throw new Error(`${error.message}; last seen ${JSON.stringify(state)}`);
  }
}

test("the MCP switch shows the stored choice; with its port taken the status says so, with the ways out beside it", async () => {
  const other = await occupiedPort();
  const notRunning = `Not running: port ${other.port} is in use. Choose another port below, or switch the server off.`;
  // Switched on at start-up: the server cannot start on the taken port.
  const app = await launch({ settings: { ...QUIET_SETTINGS, mcp_server_enabled: true, mcp_port: other.port } });
  try {
    await openView(app, "Settings");
    const shown = await mcpStateWhere(app, { status: notRunning }, "the status under the switch");
    assert.equal(shown.on, true, "the switch shows what settings.json holds");
    assert.equal(app.readSettings().mcp_server_enabled, true);
    assert.match(shown.described, /\bmcp-status\b/);
    // Nothing else on the page says the opposite.
    assert.doesNotMatch(await app.script(`return document.querySelector('[data-view="settings"]').innerText`), /Stopped|switched on but/);
    assert.deepEqual(await capture(app, "error-settings-mcp-port-taken", { show: '[data-setting="mcp_server_enabled"]' }), []);

    // One way out: the switch. Off is off everywhere; on again fails the same way and stays on.
    const toggle = () => app.driver.findElement({ css: '[data-setting="mcp_server_enabled"]' }).sendKeys(Key.SPACE);
    await toggle();
    await mcpStateWhere(app, { on: false, status: null }, "the switch off, no status");
    assert.equal(app.readSettings().mcp_server_enabled, false);
    await toggle();
    await mcpStateWhere(app, { on: true, status: notRunning }, "the switch on again, the port still taken");
    assert.equal(app.readSettings().mcp_server_enabled, true);

    // The other: another port, from the page; the server starts there without touching the switch.
    const port = await closedPort();
    const field = await app.find("Port", { roles: ["spinbutton"] });
    await field.clear();
    await field.sendKeys(String(port), Key.ENTER);
    await mcpStateWhere(app, { on: true, status: "Running." }, "the server running on the new port");
    assert.equal(app.readSettings().mcp_port, port);
    const health = await fetch(`http://127.0.0.1:${port}/health`);
    assert.equal(health.status, 200);
    assert.match(await app.script(`return document.querySelector('[data-view="settings"]').innerText`), new RegExp(`http://127.0.0.1:${port}/mcp`));
  } finally {
    await app.stop();
    await other.close();
  }
});

test("choosing from a list, moving the slider and flipping the MCP switch say nothing in the toast", async () => {
  const app = await launch({ settings: { ...QUIET_SETTINGS, mcp_port: await closedPort() } });
  try {
    await openView(app, "Settings");
    await noteToasts(app);
    for (const key of ["injection_method", "overlay_position", "overlay_theme", "whisper_sensitivity", "mcp_server_enabled"]) {
      const { keys, shown } = keyboardChange(await describe(app, key));
      const mark = app.outputMark();
      await app.driver.findElement({ css: `[data-setting="${key}"]` }).sendKeys(keys);
      await waitFor(() => storedAs(stored(app, key), shown), `${key} stored`);
      // The page reads the record again once the change is through: any toast of it came before.
      await app.waitForOutput("get_settings answered", { from: mark });
    }
    assert.deepEqual(await notedToasts(app), []);

    // What the screen does not show still gets its toast: the running server moved.
    const port = await closedPort();
    const field = await app.find("Port", { roles: ["spinbutton"] });
    await field.clear();
    await field.sendKeys(String(port), Key.ENTER);
    await waitFor(async () => (await notedToasts(app)).length > 0, "the toast of the port change");
    assert.deepEqual(await notedToasts(app), [`The MCP server now uses port ${port}`]);
  } finally {
    await app.stop();
  }
});

// Switches whose preference nothing in this build acts on.
const UNAVAILABLE = [
  ["Settings", "sync_history", /nothing to sync it with/],
  ["Models", "gpu_acceleration", /^This build runs on the processor only\.$/],
];

const control = (app, key) =>
  app.script(`const el = document.querySelector('[data-setting="' + arguments[0] + '"]');
    if (!el) return null;
    const hint = (el.getAttribute("aria-describedby") ?? "").split(" ").map((id) => document.getElementById(id)?.textContent).join(" ");
    return { checked: el.checked, disabled: el.disabled, hint, label: el.closest("label")?.innerText ?? "" };`, key);

test("controls promise only what this build does: unavailable switches, English-only translation, silence in toggle mode", async () => {
  const settings = { ...QUIET_SETTINGS, sync_history: true, gpu_acceleration: true, translation_target: "de", transform_selection_enabled: true };
  const app = await launch({ settings });
  try {
    for (const [view, key, reason] of UNAVAILABLE) {
      await openView(app, view);
      const shown = await waitFor(async () => ((await control(app, key))?.disabled ? control(app, key) : null), `${key} disabled`);
      assert.equal(shown.checked, false, `${key} shown off`);
      assert.match(shown.hint.trim(), reason);
      assert.equal(app.readSettings()[key], true, `${key} stays stored`);
    }
    assert.deepEqual(await capture(app, "models-processor-only", { show: '[data-setting="gpu_acceleration"]' }), []);

    // Translation goes into English only: said at the switch, and no target to choose.
    await openView(app, "Style");
    const translation = await waitFor(() => control(app, "translation_mode"), "the translation switch");
    assert.equal(translation.label.trim(), "Translate what you say into English");
    assert.equal(await app.script(`return document.querySelector('[data-setting="translation_target"]')`), null);
    await app.driver.findElement({ css: '[data-setting="translation_mode"]' }).sendKeys(Key.SPACE);
    await waitFor(() => app.readSettings().translation_mode === true, "translation on");
    assert.equal(app.readSettings().translation_target, "de", "the stored target stays");

    // The selection transform says what needs the language model.
    assert.match((await control(app, "transform_selection_enabled")).hint, /free-form instructions .* need the language model/);

    // Stop after silence only where it acts: in toggle mode.
    await openView(app, "Settings");
    assert.equal(await control(app, "auto_stop_silence"), null, "not shown in hold-to-talk mode");
    await app.driver.findElement({ css: '[data-setting="mode"]' }).sendKeys(Key.ARROW_DOWN);
    await waitFor(() => app.readSettings().mode === "toggle", "toggle mode");
    await waitFor(() => control(app, "auto_stop_silence"), "stop after silence shown in toggle mode");
    assert.deepEqual(await capture(app, "settings-toggle-mode", { show: '[data-setting="auto_stop_silence"]' }), []);
  } finally {
    await app.stop();
  }
});

// The overlay's preview takes a change of its look at once, not at the next dictation.
test("the overlay shown as a preview takes new colours and look at once", async () => {
  const app = await launch();
  const overlay = () => app.script(`const main = document.querySelector('[data-view="overlay"]');
    return { theme: [...main.classList].find((c) => c.startsWith("theme-")), style: [...main.classList].find((c) => c.startsWith("style-")),
             colour: getComputedStyle(main.querySelector(".pill")).backgroundColor };`);
  try {
    await openView(app, "Settings");
    await app.click("Show preview");
    await app.useWindow("overlay");
    let shown = await waitFor(overlay, "the overlay page");
    assert.equal(shown.theme, "theme-system");
    // Each choice moves one down its list: Light, then Dark, then the compact capsule.
    for (const [key, wanted] of [["overlay_theme", { theme: "theme-light" }], ["overlay_theme", { theme: "theme-dark" }],
      ["overlay_style", { style: "style-compact_capsule" }]]) {
      await app.useWindow("settings");
      const stored = app.readSettings()[key];
      await app.driver.findElement({ css: `[data-view="settings"] [data-setting="${key}"]` }).sendKeys(Key.ARROW_DOWN);
      await waitFor(() => app.readSettings()[key] !== stored, `${key} changed in settings.json`);
      await app.useWindow("overlay");
      const previous = shown;
      shown = await waitFor(async () => {
        const now = await overlay();
        return Object.entries(wanted).every(([k, v]) => now[k] === v) ? now : null;
      }, `the preview with ${JSON.stringify(wanted)}`, 5000);
      if (wanted.theme === "theme-dark") assert.notEqual(shown.colour, previous.colour, JSON.stringify({ previous, shown }));
    }
  } finally {
    await app.stop();
  }
});
