// The overlay window as the X server shows it, without a compositor: after each state change
// nothing of the previous pill (its wider edge, the timer, the cancel button) stays painted around
// the new one, and the level meter shows only while listening. Each state is captured twice: the
// page (WebDriver) and the window's pixels on the screen. Then the overlay over a white window,
// as the screen shows it with and without a compositing manager: never a black box around the pill.
// And the shortcut pressed while dictation is paused, which only the overlay can tell the user.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";

import { ARTEFACTS, desktopCtl, launch, pressKeys, QUIET_SETTINGS, waitFor } from "./harness.mjs";

const run = promisify(execFile);

// A wide pill first, then narrower ones, so a stale pixel would show around each of them.
const STATES = [
  { state: "listening", profile_name: "Professional Email", profile_icon: "Mail" },
  { state: "done", word_count: 3, wpm: 90 },
  { state: "transcribing" },
  { state: "listening" },
  { state: "no_speech" },
  { state: "cant_type" },
];

// The window's pixels as the screen shows them: {width, height, rgb} (3 bytes a pixel).
async function screenPixels(windowId, name) {
  const file = path.join(ARTEFACTS, `${name}.png`);
  fs.mkdirSync(ARTEFACTS, { recursive: true });
  await run("/usr/bin/import", ["-window", windowId, file], { timeout: 10000 });
  const { stdout: size } = await run("/usr/bin/identify", ["-format", "%w %h", file], { timeout: 10000 });
  const [width, height] = size.split(" ").map(Number);
  const { stdout } = await run("/usr/bin/convert", [file, "-depth", "8", "rgb:-"], { encoding: "buffer", maxBuffer: 1 << 24 });
  return { width, height, rgb: stdout };
}

// The page's pixels in a WebDriver screenshot: {width, height, rgba} (4 bytes a pixel).
async function pagePixels(file) {
  const { stdout: size } = await run("/usr/bin/identify", ["-format", "%w %h", file], { timeout: 10000 });
  const [width, height] = size.split(" ").map(Number);
  const { stdout } = await run("/usr/bin/convert", [file, "-depth", "8", "rgba:-"], { encoding: "buffer", maxBuffer: 1 << 24 });
  return { width, height, rgba: stdout };
}

// Whether the screen shows the page's pill: its opaque pixels well inside `box` as the page has
// them, give or take the smoothing of edges (the screen's window is cut to the pill's outline).
function samePill(page, screen, box, inset = 4, tolerance = 48) {
  if (page.width !== screen.width || page.height !== screen.height) return false;
  let compared = 0;
  let different = 0;
  for (let y = Math.ceil(box.top) + inset; y < Math.floor(box.bottom) - inset; y++) {
    for (let x = Math.ceil(box.left) + inset; x < Math.floor(box.right) - inset; x++) {
      const p = (y * page.width + x) * 4;
      const q = (y * screen.width + x) * 3;
      if (page.rgba[p + 3] !== 255) continue;
      compared++;
      const apart = Math.max(...[0, 1, 2].map((c) => Math.abs(page.rgba[p + c] - screen.rgb[q + c])));
      if (apart > tolerance) different++;
    }
  }
  return compared > 0 && different <= compared / 100;
}

// Pixels outside `box` (page pixels, grown by `margin`) that differ from the window's corner.
function strayPixels({ width, height, rgb }, box, margin = 3) {
  const clear = rgb.subarray(0, 3);
  const stray = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inside = x >= box.left - margin && x < box.right + margin && y >= box.top - margin && y < box.bottom + margin;
      if (inside) continue;
      const i = (y * width + x) * 3;
      if (rgb[i] !== clear[0] || rgb[i + 1] !== clear[1] || rgb[i + 2] !== clear[2]) stray.push([x, y]);
    }
  }
  return stray;
}

test("each overlay state is painted alone, with the meter only while listening", async () => {
  const app = await launch();
  try {
    await app.useWindow("overlay");
    await app.invoke("show_overlay");
    const { stdout } = await waitFor(
      () => run("/usr/bin/xdotool", ["search", "--onlyvisible", "--name", "^Kavel Overlay$"]).catch(() => null),
      "the overlay window on the screen",
    );
    const windowId = stdout.trim().split("\n").pop();
    const problems = [];
    for (const [index, payload] of STATES.entries()) {
      await app.dispatch("dictation-state", payload);
      await waitFor(
        () => app.script(`return document.querySelector('[data-view="overlay"] [data-state]')?.dataset.state === arguments[0]`, payload.state),
        `the overlay in state ${payload.state}`,
      );
      const meter = await app.script(`return !!document.querySelector('[data-view="overlay"] .meter')`);
      assert.equal(meter, payload.state === "listening", `${payload.state}: the level meter`);
      const label = `overlay-sequence-${index}-${payload.state}`;
      const box = await app.script(`const r = document.querySelector(".pill").getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };`);
      // The screen catches up with the page's last frame on its own time: what lies around the
      // pill is looked at once the screen shows the pill the page shows.
      let stray;
      await waitFor(async () => {
        const page = await pagePixels(await app.screenshot(label));
        const screen = await screenPixels(windowId, `${label}-screen`);
        if (!samePill(page, screen, box)) return false;
        stray = strayPixels(screen, box);
        return true;
      }, `the screen to show the ${payload.state} pill`);
      if (stray.length) problems.push({ state: payload.state, strayPixels: stray.length, first: stray[0] });
    }
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});

// ---- the shortcut while dictation is paused ----

// Whether the overlay window is on the screen.
const overlayShown = () =>
  run("/usr/bin/xdotool", ["search", "--onlyvisible", "--name", "^Kavel Overlay$"]).then(() => true, () => false);

// Pressed for real through "Xvfb keyboard": outside Kavel's window the overlay is all the user
// sees, so it says that dictation is paused and how to resume, then goes by itself. The tray item
// it names is there and resumes dictation; then the same keys dictate.
test("the shortcut pressed while dictation is paused says so on the overlay, with the way to resume", async () => {
  const app = await launch({ settings: { ...QUIET_SETTINGS, is_paused: true } });
  try {
    await app.useWindow("overlay");
    await app.waitForOutput("overlay listening");
    assert.equal(await overlayShown(), false);
    const mark = app.outputMark();
    await pressKeys("Control_L+Alt_L+space");
    const message = await waitFor(
      () => app.script(`const pill = document.querySelector('[data-view="overlay"] .pill');
        return pill.dataset.state === "paused" ? pill.querySelector(".pill-text").textContent : null`),
      "the paused message on the overlay",
    );
    assert.equal(message, "Dictation is paused: choose Resume Dictation in the tray menu");
    await waitFor(overlayShown, "the overlay on the screen");
    await waitFor(async () => !(await overlayShown()), "the overlay to go by itself", 10000);
    assert.deepEqual(app.out.lines.slice(mark).filter((line) => line.text.includes("Initiating dictation session")), []);

    await desktopCtl("tray-wait");
    await desktopCtl("tray-click", "Resume Dictation");
    await waitFor(() => app.readSettings().is_paused === false, "dictation resumed from the tray");
    await pressKeys("Control_L+Alt_L+space");
    await app.waitForOutput("Initiating dictation session", { from: mark });
  } finally {
    await app.stop();
  }
});

// ---- over other windows, with and without a compositor ----

// A white, frameless window over the whole screen, for the overlay to be seen against.
const WHITE_WINDOW = `
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
css = Gtk.CssProvider()
css.load_from_data(b"window { background: #ffffff; }")
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css, Gtk.STYLE_PROVIDER_PRIORITY_USER)
window = Gtk.Window(title="white backdrop")
window.set_decorated(False)
window.move(0, 0)
window.resize(Gdk.Screen.get_default().get_width(), Gdk.Screen.get_default().get_height())
window.connect("map-event", lambda *_: print("mapped", flush=True))
window.show_all()
Gtk.main()
`;

// Starts `command` and resolves once it wrote `ready` (or at once without it); stop() ends it.
async function startProcess(command, args, ready) {
  const child = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once("exit", resolve));
  if (ready) await waitFor(() => output.includes(ready) || child.exitCode !== null, `${command} to start`);
  assert.equal(child.exitCode, null, `${command} ended early: ${output}`);
  return {
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
    },
  };
}

// The compositing managers a user may run; each is started by the test and stopped again.
const COMPOSITORS = {
  xcompmgr: ["/usr/bin/xcompmgr", []],
  picom: ["/usr/bin/picom", ["--backend", "xrender", "--config", "/dev/null"]],
};

// Whether some program holds the screen's compositing-manager selection, as GDK sees it.
async function compositorRunning() {
  const { stdout } = await run("/usr/bin/python3", ["-c", `
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk
print(Gdk.Screen.get_default().is_composited())`]);
  return stdout.trim() === "True";
}

// The screen's pixels where the window is: {width, height, rgb}.
async function screenAt(windowId, name) {
  const { stdout: shell } = await run("/usr/bin/xdotool", ["getwindowgeometry", "--shell", windowId]);
  const geometry = Object.fromEntries(shell.trim().split("\n").map((line) => line.split("=")));
  const file = path.join(ARTEFACTS, `${name}.png`);
  fs.mkdirSync(ARTEFACTS, { recursive: true });
  await run("/usr/bin/import", ["-window", "root", "-crop", `${geometry.WIDTH}x${geometry.HEIGHT}+${geometry.X}+${geometry.Y}`, "+repage", file], { timeout: 10000 });
  const { stdout } = await run("/usr/bin/convert", [file, "-depth", "8", "rgb:-"], { encoding: "buffer", maxBuffer: 1 << 24 });
  return { width: Number(geometry.WIDTH), height: Number(geometry.HEIGHT), rgb: stdout };
}

// How far the centre of pixel (x, y) lies outside the pill's rounded outline (negative: inside).
function outside(x, y, pill) {
  const px = x + 0.5;
  const py = y + 0.5;
  const r = Math.min(pill.radius, (pill.right - pill.left) / 2, (pill.bottom - pill.top) / 2);
  const cx = Math.min(Math.max(px, pill.left + r), pill.right - r);
  const cy = Math.min(Math.max(py, pill.top + r), pill.bottom - r);
  const inCore = px >= pill.left + r && px <= pill.right - r && py >= pill.top && py <= pill.bottom;
  const inBand = py >= pill.top + r && py <= pill.bottom - r && px >= pill.left && px <= pill.right;
  if (inCore || inBand) return -Math.min(px - pill.left, pill.right - px, py - pill.top, pill.bottom - py);
  return Math.hypot(px - cx, py - cy) - r;
}

// What the screen shows around and in the pill: black pixels more than a pixel outside it, dark
// pixels well inside it (its text: the pill is there), and the darkest pixel just below it (its
// shadow, which only a compositor can show).
function look({ width, height, rgb }, pill) {
  let black = 0;
  let firstBlack = null;
  let darkInside = 0;
  let shadow = 255;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const brightest = Math.max(rgb[i], rgb[i + 1], rgb[i + 2]);
      const distance = outside(x, y, pill);
      if (distance > 1 && brightest < 64) {
        black++;
        firstBlack ??= [x, y];
      }
      if (distance < -3 && brightest < 128) darkInside++;
      if (distance > 2 && y > pill.bottom + 2 && y < pill.bottom + 10 && x > pill.left + 30 && x < pill.right - 30) {
        shadow = Math.min(shadow, brightest);
      }
    }
  }
  return { black, firstBlack, darkInside, shadow };
}

test("over a white window the overlay shows only its pill, with and without a compositor", async () => {
  const white = await startProcess("/usr/bin/python3", ["-c", WHITE_WINDOW], "mapped");
  const app = await launch();
  let compositor = null;
  try {
    await app.useWindow("overlay");
    await app.dispatch("dictation-state", { state: "transcribing" });
    await app.invoke("show_overlay");
    const { stdout } = await waitFor(
      () => run("/usr/bin/xdotool", ["search", "--onlyvisible", "--name", "^Kavel Overlay$"]).catch(() => null),
      "the overlay window on the screen",
    );
    const windowId = stdout.trim().split("\n").pop();
    const pill = await app.script(`const pill = document.querySelector(".pill");
      const r = pill.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, radius: parseFloat(getComputedStyle(pill).borderTopLeftRadius) };`);

    // The screen as it settles after compositing started or stopped: the pill alone, and its
    // shadow exactly when a compositor draws the window whole.
    const expectLook = async (label, composited) => {
      let seen;
      try {
        await waitFor(async () => {
          seen = look(await screenAt(windowId, `overlay-over-white-${label}`), pill);
          return seen.black === 0 && seen.darkInside > 20 && (seen.shadow < 250) === composited;
        }, `the overlay ${label}`, 15000, 250);
      } catch (error) {
        assert.fail(`${label}: ${JSON.stringify(seen)} (${error.message})`);
      }
    };

    await expectLook("without-compositor", false);
    for (const [name, [command, args]] of Object.entries(COMPOSITORS)) {
      compositor = await startProcess(command, args);
      await waitFor(compositorRunning, `${name} to take the screen`);
      await expectLook(`under-${name}`, true);
      await compositor.stop();
      compositor = null;
      await waitFor(async () => !(await compositorRunning()), `${name} to leave the screen`);
      await expectLook(`after-${name}`, false);
    }
  } finally {
    await compositor?.stop();
    await app.stop();
    await white.stop();
  }
});
