// Drives the real `kavel` executable through WebKitWebDriver inside scripts/desktop-session.sh.
//
//   import { launch, waitFor } from "./harness.mjs";
//   const app = await launch();                      // settings.json: QUIET_SETTINGS
//   try {
//     await app.click("Pause dictation");            // by accessible name
//     await waitFor(() => app.readSettings().is_paused, "the pause in settings.json");
//   } finally {
//     await app.stop();
//   }
//
// Each launch gets its own APPDATA folder and its own driver (a process group of its own, so that
// stop() ends the driver and the application it started together). The application's output,
// the page's console lines included (KAVEL_WEBVIEW_CONSOLE), is kept line by line with arrival
// times and saved to the artefacts folder at stop(). Elements are found by their accessible name
// as axe-core computes it (injected into the page on first use; it runs under the page's CSP).
// Everything waits with a time-out: a hung page fails the test instead of the run.
// ctest sets KAVEL_APP, KAVEL_FAKE_AUTH, KAVEL_DESKTOP_CTL and KAVEL_TEST_ARTEFACTS.
import { spawn, execFile } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { promisify } from "node:util";

import { Builder } from "selenium-webdriver";

const require = createRequire(import.meta.url);
const execFileAsync = promisify(execFile);

export const KAVEL = process.env.KAVEL_APP;
export const DESKTOP_CTL = process.env.KAVEL_DESKTOP_CTL;
export const ARTEFACTS = process.env.KAVEL_TEST_ARTEFACTS ?? path.join(os.tmpdir(), "kavel-frontend-artefacts");
const DRIVER = process.env.KAVEL_WEBDRIVER ?? "/usr/bin/WebKitWebDriver";
const APP_FOLDER = "com.kavel.app"; // the application's folder inside APPDATA

export const WINDOW_WIDTH = 800;
export const WINDOW_HEIGHT = 560;

// Settings that keep a test run quiet: onboarding done, no MCP port taken.
export const QUIET_SETTINGS = {
  hotkey: "Ctrl+Alt+Space",
  mode: "hold_to_talk",
  mic_device: "",
  model_name: "ggml-base.en-q5_1.bin",
  is_paused: false,
  mcp_server_enabled: false,
  onboarding_completed: true,
};

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns a truthy value; throws `what` after `timeout` ms.
export async function waitFor(probe, what, timeout = 20000, interval = 100) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${last ? `: ${last.message ?? last}` : ""}`);
    }
    await sleep(interval);
  }
}

// Rejects with `what` when `promise` has not settled after `timeout` ms.
export function withTimeout(promise, what, timeout = 30000) {
  let timer;
  const expiry = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${timeout} ms: ${what}`)), timeout);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(url, driverExit) {
  await waitFor(
    async () => {
      if (driverExit.code !== undefined) throw new Error(`WebKitWebDriver ended with ${driverExit.code}`);
      const answer = await fetch(`${url}status`, { signal: AbortSignal.timeout(2000) });
      return answer.ok;
    },
    "WebKitWebDriver to listen",
    20000,
  );
}

export function appFolder(appdata) {
  return path.join(appdata, APP_FOLDER);
}

// Writes files into the application's folder before start: { "settings.json": {...} | "text" }.
function writeAppFiles(appdata, files) {
  const folder = appFolder(appdata);
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, content] of Object.entries(files)) {
    const text = typeof content === "string" ? content : JSON.stringify(content, null, 2);
    fs.writeFileSync(path.join(folder, name), text);
  }
}

// Starts the application under the driver. Options:
//   settings: settings.json content (object), or null for an empty folder (first run)
//   files:    further files for the application's folder ({ "history.json": [...] })
//   env:      extra environment (the driver hands its own environment to the application)
//   args:     extra command-line arguments of the application
//   binary:   the program the driver starts (default: KAVEL_APP), e.g. a wrapper that times it
export async function launch({ settings = QUIET_SETTINGS, files = {}, env = {}, args = [], binary = KAVEL } = {}) {
  if (!KAVEL) throw new Error("KAVEL_APP is not set: run through ctest");
  const appdata = fs.mkdtempSync(path.join(os.tmpdir(), "kavel-frontend-"));
  const initial = settings === null ? files : { "settings.json": settings, ...files };
  if (Object.keys(initial).length > 0) writeAppFiles(appdata, initial);

  const port = await freePort();
  const driverProcess = spawn(DRIVER, [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, APPDATA: appdata, NO_COLOR: "1", KAVEL_WEBVIEW_CONSOLE: "1", KAVEL_AUTOMATION: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
    detached: true, // its own process group: the application it starts goes with it
  });
  const driverExit = {};
  driverProcess.on("exit", (code, signal) => {
    driverExit.code = code ?? signal;
  });
  const app = new App(appdata, driverProcess);
  try {
    const url = `http://127.0.0.1:${port}/`;
    await waitForDriver(url, driverExit);
    const capabilities = {
      browserName: "kavel",
      "webkitgtk:browserOptions": { binary, args },
    };
    app.driver = await withTimeout(
      new Builder().usingServer(url).withCapabilities(capabilities).build(),
      "the driver session with kavel",
      60000,
    );
    await app.driver.manage().setTimeouts({ script: 20000, pageLoad: 30000, implicit: 0 });
    await app.useWindow("settings");
  } catch (error) {
    await app.stop();
    throw new Error(`kavel did not start under WebKitWebDriver: ${error.message}\n${app.output().slice(-3000)}`);
  }
  return app;
}

// The output of the driver and the application it started (both streams), line by line, each
// line with the wall-clock time (ms) it arrived.
class OutputLines {
  constructor(streams) {
    this.lines = [];
    for (const stream of streams) {
      let partial = "";
      stream.setEncoding("utf8");
      stream.on("data", (chunk) => {
        const t = performance.timeOrigin + performance.now();
        const parts = (partial + chunk).split("\n");
        partial = parts.pop();
        for (const text of parts) this.lines.push({ t, text });
      });
    }
  }
}

export class App {
  constructor(appdata, driverProcess) {
    this.appdata = appdata;
    this.driverProcess = driverProcess;
    this.out = new OutputLines([driverProcess.stdout, driverProcess.stderr]);
    this.driver = null;
  }

  // ---- output and files ----

  // Everything the application wrote so far (log lines and page console lines).
  output() {
    return this.out.lines.map((line) => line.text).join("\n");
  }

  // The number of output lines so far: a starting point for waitForOutput.
  outputMark() {
    return this.out.lines.length;
  }

  // The first output line holding `text` (from line `from` on), waiting for it: {t, text}.
  async waitForOutput(text, { timeout = 20000, from = 0 } = {}) {
    return waitFor(
      () => this.out.lines.slice(from).find((line) => line.text.includes(text)),
      `output line "${text}"`,
      timeout,
    );
  }

  filePath(name) {
    return path.join(appFolder(this.appdata), name);
  }

  readJson(name) {
    return JSON.parse(fs.readFileSync(this.filePath(name), "utf8"));
  }

  readSettings() {
    return this.readJson("settings.json");
  }

  // ---- windows ----

  // Switches to the window whose page is "index.html?window=<label>" ("settings", "overlay").
  async useWindow(label) {
    const wanted = `window=${label}`;
    await waitFor(
      async () => {
        for (const handle of await this.driver.getAllWindowHandles()) {
          await this.driver.switchTo().window(handle);
          if ((await this.driver.getCurrentUrl()).includes(wanted)) return true;
        }
        return false;
      },
      `the ${label} window`,
    );
    this.window = label;
  }

  async resize(width = WINDOW_WIDTH, height = WINDOW_HEIGHT) {
    await this.driver.manage().window().setRect({ width, height });
    await waitFor(
      async () => {
        const size = await this.driver.executeScript("return [innerWidth, innerHeight]");
        return size[0] === width && size[1] === height;
      },
      `a ${width}x${height} viewport`,
    );
  }

  // ---- the page ----

  script(body, ...args) {
    return withTimeout(this.driver.executeScript(body, ...args), `script: ${body.slice(0, 80)}`);
  }

  asyncScript(body, ...args) {
    return withTimeout(this.driver.executeAsyncScript(body, ...args), `async script: ${body.slice(0, 80)}`);
  }

  // Calls a command through the page's bridge, as the front end would; resolves to
  // { ok: value } or { err: text }.
  invoke(command, args) {
    return this.asyncScript(
      `const done = arguments[arguments.length - 1];
       window.__KAVEL__.invoke(arguments[0], arguments[1] ?? undefined)
         .then((ok) => done({ ok: ok === undefined ? null : ok }), (err) => done({ err: String(err) }));`,
      command,
      args ?? null,
    );
  }

  // From now on notes each call the page makes, in order, in window.__kavelCalls: { cmd, settled }.
  // `settled` turns true one task after the reply came, when everything the page does with the
  // reply at once (another call included) has been done.
  watchCalls() {
    return this.script(`
      if (window.__kavelCalls) return;
      window.__kavelCalls = [];
      const handler = window.webkit.messageHandlers.kavel; // the object the bridge posts to
      const post = handler.postMessage;
      handler.postMessage = function (message) {
        const call = { cmd: message.cmd, settled: false };
        window.__kavelCalls.push(call);
        const pending = post.call(this, message);
        const settle = () => setTimeout(() => (call.settled = true));
        pending.then(settle, settle);
        return pending;
      };`);
  }

  // The calls noted since watchCalls: [{ cmd, settled }].
  calls() {
    return this.script("return window.__kavelCalls");
  }

  // Dispatches an event on the page as the native side does (a CustomEvent on window).
  dispatch(name, detail) {
    return this.script("window.dispatchEvent(new CustomEvent(arguments[0], { detail: arguments[1] }));", name, detail);
  }

  async injectAxe() {
    if (await this.script("return typeof window.axe === 'object'")) return;
    const source = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    await this.script(`${source}\nreturn true;`);
  }

  // axe-core's violations for the page (rule ids and the offending nodes), WCAG A and AA.
  async axeViolations() {
    await this.injectAxe();
    return this.asyncScript(
      `const done = arguments[arguments.length - 1];
       axe.run(document, { runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] } })
         .then((r) => done(r.violations.map((v) => ({ id: v.id, help: v.help,
                nodes: v.nodes.map((n) => n.target.join(" ")) }))), (e) => done([{ id: "axe-error", help: String(e), nodes: [] }]));`,
    );
  }

  // Every visible element that is focusable or has a widget role, with its accessible name.
  async namedControls() {
    await this.injectAxe();
    return this.script(`
      const selector = "a[href], button, input, select, textarea, [tabindex]:not([tabindex='-1']), [role=button], [role=link], " +
        "[role=switch], [role=checkbox], [role=radio], [role=tab], [role=slider], [role=combobox], [role=menuitem]";
      axe.setup(document);  // the names come from axe's view of the current document
      try {
        return [...document.querySelectorAll(selector)]
          .filter((el) => el.getClientRects().length > 0 && !el.closest("[hidden], [inert]") && el.type !== "hidden")
          .map((el) => ({ tag: el.tagName.toLowerCase(), role: axe.commons.aria.getRole(el),
                          name: axe.commons.text.accessibleText(el).trim(), setting: el.dataset.setting ?? null }));
      } finally {
        axe.teardown();
      }`);
  }

  // The first visible element whose accessible name is `name` (a string: exact, trimmed, or a
  // RegExp), optionally with one of `roles` (button, link, checkbox, textbox, ...).
  async find(name, { roles = null, within = null, timeout = 10000 } = {}) {
    await this.injectAxe();
    const pattern = name instanceof RegExp ? { source: name.source, flags: name.flags } : { text: name };
    return waitFor(
      () =>
        this.script(
          `const [pattern, roles, within] = arguments;
           const matches = pattern.text !== undefined ? (n) => n === pattern.text
                                                      : (n) => new RegExp(pattern.source, pattern.flags).test(n);
           const root = within ? document.querySelector(within) : document;
           if (!root) return null;
           axe.setup(document);
           try {
             for (const el of root.querySelectorAll("*")) {
               if (el.getClientRects().length === 0 || el.closest("[hidden], [inert]")) continue;
               const role = axe.commons.aria.getRole(el);
               if (roles && !roles.includes(role)) continue;
               if (!roles && !role) continue;
               if (matches(axe.commons.text.accessibleText(el).trim())) return el;
             }
             return null;
           } finally {
             axe.teardown();
           }`,
          pattern,
          roles,
          within,
        ),
      `an element named ${name}${roles ? ` (${roles.join("/")})` : ""}`,
      timeout,
    );
  }

  async click(name, options = {}) {
    const element = await this.find(name, { roles: ["button", "link", "tab", "menuitem", "switch", "checkbox", "radio"], ...options });
    await element.click();
    return element;
  }

  // The text of the live region (role="status"), or "" when there is none.
  liveText() {
    return this.script(`return [...document.querySelectorAll('[role="status"]')].map((e) => e.textContent).join(" ")`);
  }

  // A screenshot of the current window into the artefacts folder. WebKit answers a screenshot
  // only after the page paints again, and with compositing off an idle page never does: a
  // one-pixel element changes on every frame until the screenshot is in. (A burst of a fixed
  // number of frames was not enough: under load the request reached the web process after the
  // burst had ended, and then waited for a paint that never came.)
  async screenshot(name) {
    await this.script(`
      if (window.__kavelTestPainting) return;
      window.__kavelTestPainting = true;
      const dot = document.createElement("div");
      dot.id = "kavel-test-paint";
      dot.setAttribute("aria-hidden", "true");
      dot.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;pointer-events:none;opacity:0.01";
      document.body.appendChild(dot);
      let frames = 0;
      const tick = () => {
        if (!window.__kavelTestPainting) return dot.remove();
        dot.style.opacity = ++frames % 2 ? "0.02" : "0.01";
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);`);
    let png;
    try {
      png = await withTimeout(this.driver.takeScreenshot(), `screenshot ${name}`);
    } finally {
      await this.script(`window.__kavelTestPainting = false;`).catch(() => {});
    }
    fs.mkdirSync(ARTEFACTS, { recursive: true });
    const file = path.join(ARTEFACTS, `${name}.png`);
    fs.writeFileSync(file, Buffer.from(png, "base64"));
    return file;
  }

  // ---- the end ----

  async stop() {
    if (this.driver) {
      // The driver answers "no such window" once the application has gone with the session.
      await withTimeout(this.driver.quit(), "driver quit", 15000).catch(() => {});
      this.driver = null;
    }
    if (this.driverProcess.exitCode === null && this.driverProcess.signalCode === null) {
      const exited = new Promise((resolve) => this.driverProcess.once("exit", resolve));
      try {
        process.kill(-this.driverProcess.pid, "SIGTERM");
      } catch {
        // already gone
      }
      await withTimeout(exited, "the driver's process group to end", 10000).catch(() => {
        try {
          process.kill(-this.driverProcess.pid, "SIGKILL");
        } catch {
          // already gone
        }
      });
    }
    // The application may outlive the driver for a moment: end what is left of the group.
    try {
      process.kill(-this.driverProcess.pid, "SIGKILL");
    } catch {
      // nothing left
    }
    // The whole output stays with the screenshots, for a failure's post-mortem.
    fs.mkdirSync(path.join(ARTEFACTS, "logs"), { recursive: true });
    fs.writeFileSync(path.join(ARTEFACTS, "logs", `${path.basename(this.appdata)}.log`), this.output());
    if (!process.env.KAVEL_KEEP_APPDATA) fs.rmSync(this.appdata, { recursive: true, force: true });
  }
}

// ---- helpers outside the page ----

// Runs scripts/desktop-ctl.py (tray clicks, sleep and resume).
export async function desktopCtl(...args) {
  const { stdout } = await execFileAsync(DESKTOP_CTL, args, { timeout: 20000 });
  return stdout;
}

// Presses keys as the user does, through the device "Xvfb keyboard" (tests/hotkey/test_keys.cpp):
// each argument is a chord of X keysym names joined by "+" ("Control_L+Alt_L+t"). They go to the
// window with the keyboard focus: see focusWindow.
export async function pressKeys(...chords) {
  await execFileAsync(process.env.KAVEL_TEST_KEYS, chords, { timeout: 10000 });
}

// Gives the X keyboard focus to the visible window titled exactly `title` (no window manager runs:
// nothing else would).
export async function focusWindow(title) {
  const { stdout } = await waitFor(
    () => execFileAsync("/usr/bin/xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { timeout: 10000 }).catch(() => null),
    `the window "${title}"`,
  );
  const id = stdout.trim().split("\n").pop();
  await execFileAsync("/usr/bin/xdotool", ["windowfocus", "--sync", id], { timeout: 10000 });
  return id;
}
