// App profiles name programs the way this system reports them: the program field suggests a name
// without ".exe" (Linux programs have none), "Detect" fills in the focused program's name as the
// system gives it (here kavel-test-client, which makes itself the active window), and the
// built-in presets show this system's programs of their kind while settings.json keeps them as
// they are. A second profile for a program that has one is refused at the field, with a way to
// edit the existing one. The list says when app profiles are off.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { test } from "node:test";

import { Key } from "selenium-webdriver";

import { launch, QUIET_SETTINGS, waitFor, withTimeout } from "./harness.mjs";
import { capture, openView } from "./pages.mjs";

function startTestClient() {
  const client = spawn(process.env.KAVEL_TEST_CLIENT, [], { stdio: ["pipe", "pipe", "inherit"] });
  const ready = new Promise((resolve) => {
    let seen = "";
    client.stdout.on("data", (chunk) => {
      seen += chunk;
      if (seen.includes('"ready"')) resolve();
    });
  });
  return { client, ready: withTimeout(ready, "the test client's window") };
}

const CARD = '[data-section="app-profiles"]';
const rows = (app) =>
  app.script(`return [...document.querySelectorAll('${CARD} li')].map((li) => ({
    name: li.querySelector("strong")?.textContent, programs: li.querySelector(".item-meta")?.textContent }))`);

test("the program field suggests this system's names and Detect fills in the focused program", async () => {
  const app = await launch();
  let client;
  try {
    await openView(app, "Style");
    await app.click("New app profile");
    const field = await app.driver.findElement({ css: "#app-new-exe_pattern" });
    assert.equal(await field.getAttribute("placeholder"), "code");

    const started = startTestClient();
    client = started.client;
    await started.ready;
    await app.click("Detect");
    await waitFor(async () => (await field.getAttribute("value")) === "kavel-test-client", "the detected program", 10000);
    await app.script(`document.querySelector("#app-new-exe_pattern").scrollIntoView({ block: "center" })`);
    await app.screenshot("app-profile-detected");
    await (await app.driver.findElement({ css: "#app-new-name" })).clear();
    await (await app.driver.findElement({ css: "#app-new-name" })).sendKeys("Test client");
    await app.click("Save profile");
    await waitFor(
      () => app.readSettings().app_profiles?.some((p) => p.name === "Test client" && p.exe_pattern === "kavel-test-client"),
      "the profile in settings.json",
    );
  } finally {
    client?.stdin.end();
    client?.kill();
    await app.stop();
  }
});

test("presets show this system's programs, a second profile for one is refused, and the list says when profiles are off", async () => {
  const app = await launch();
  try {
    await openView(app, "Style");
    const shown = await waitFor(async () => {
      const list = await rows(app);
      return list.some((r) => r.name === "Terminals") ? list : null;
    }, "the presets with this system's programs");
    assert.deepEqual(shown, [
      { name: "Visual Studio Code / VSCodium", programs: "code, codium" },
      { name: "Cursor", programs: "cursor" },
      { name: "Terminals", programs: "gnome-terminal, konsole, xterm, kitty, alacritty, tilix, wezterm" },
      { name: "Slack", programs: "slack" },
      { name: "Mail (Thunderbird, Evolution, Geary)", programs: "thunderbird, evolution, geary" },
    ]);
    const cardText = await app.script(`return document.querySelector('${CARD}').innerText`);
    assert.doesNotMatch(cardText, /\.exe|Windows|Outlook/);

    // Off by default: the list says the profiles wait for the switch; switched on, it no longer does.
    const notice = () => app.script(`return document.querySelector('${CARD} [data-notice="app-profiles-off"]')?.textContent ?? null`);
    assert.match(await notice(), /apply once “Use app profiles” is on/);

    // The add form keeps apart from the list above it.
    await app.click("New app profile");
    const gap = await app.script(`const list = document.querySelector('${CARD} ul.list').getBoundingClientRect();
      return document.querySelector('${CARD} form').getBoundingClientRect().top - list.bottom;`);
    assert.ok(gap >= 8, `the form ${gap}px below the list`);

    // A program that a preset stands for: refused at the field, the existing profile offered.
    await (await app.driver.findElement({ css: "#app-new-name" })).sendKeys("My terminal");
    await (await app.driver.findElement({ css: "#app-new-exe_pattern" })).sendKeys(" Konsole ");
    const warning = await waitFor(() => app.script(`return document.getElementById("app-new-twin")?.innerText ?? null`), "the warning at the field");
    assert.match(warning, /Konsole already has a profile: Terminals\./);
    assert.equal(await (await app.driver.findElement({ css: "#app-new-exe_pattern" })).getAttribute("aria-invalid"), "true");
    assert.deepEqual(await capture(app, "error-app-profile-duplicate", { show: "#app-new-twin" }), []);
    await app.click("Save profile");
    assert.ok(!(app.readSettings().app_profiles ?? []).some((p) => p.name === "My terminal"), "nothing saved");
    await app.click("Edit the existing one", { within: "#app-new-twin" });
    const editing = await waitFor(async () => app.script(`return document.activeElement?.id === "app-edit-exe_pattern"
        ? { name: document.getElementById("app-edit-name").value, program: document.activeElement.value,
            hint: document.activeElement.closest("form").innerText } : null`),
      "the preset's edit form with the focus at its program");
    assert.equal(editing.name, "Terminals");
    assert.equal(editing.program, "");
    assert.match(editing.hint, /Matches gnome-terminal, konsole, xterm, kitty, alacritty, tilix, wezterm\./);
    assert.deepEqual(await capture(app, "app-profile-preset-edit", { show: "#app-edit-exe_pattern" }), []);

    // Saved without a change, the preset keeps what settings.json had for it.
    await app.click("Save", { within: `${CARD} li form` });
    await waitFor(() => app.script(`return !document.querySelector('${CARD} li form')`), "the edit form closed once saved");
    const terminal = app.readSettings().app_profiles.find((p) => p.id === "preset-terminal");
    assert.deepEqual([terminal.name, terminal.exe_pattern], ["Windows Terminal / PowerShell", "windowsterminal.exe"]);

    // Deleting a profile moves the focus to the row that took its place, as in every list.
    await (await app.find("Delete Cursor", { within: CARD })).sendKeys(Key.ENTER);
    await waitFor(() => !app.readSettings().app_profiles.some((p) => p.id === "preset-cursor"), "the profile deleted");
    await waitFor(() => app.script(`return document.activeElement?.getAttribute("aria-label") === "Delete Terminals"`), "the focus on the next row");

    await app.driver.findElement({ css: '[data-setting="per_app_profiles_enabled"]' }).sendKeys(Key.SPACE);
    await waitFor(async () => (await notice()) === null, "the notice gone once profiles are on");
  } finally {
    await app.stop();
  }
});

test("cleanup profiles: apart from the divider above, added on demand, and deleting one moves the focus to the next row", async () => {
  const app = await launch({ settings: { ...QUIET_SETTINGS } });
  try {
    await openView(app, "Style");
    // The first row's border keeps apart from the divider under the active-profile choice.
    const gap = await app.script(`const card = document.querySelector('[data-section="cleanup-profiles"]');
      return card.querySelector("li").getBoundingClientRect().top - card.querySelector(".setting").getBoundingClientRect().bottom`);
    assert.ok(gap >= 8, `${gap}px between the divider and the first profile`);
    await app.click("New profile");
    await (await app.driver.findElement({ css: "#profile-new-name" })).sendKeys("Haiku");
    await (await app.driver.findElement({ css: "#profile-new-prompt" })).sendKeys("Write it as a haiku.");
    await app.click("Save profile");
    const added = await waitFor(() => app.readSettings().cleanup_profiles?.find((p) => p.name === "Haiku"), "the new profile");
    assert.equal(added.prompt_instructions, "Write it as a haiku.");
    await (await app.find("Delete Bug Report")).sendKeys(Key.ENTER);
    await waitFor(() => !app.readSettings().cleanup_profiles.some((p) => p.id === "profile-bug"), "the profile deleted");
    await waitFor(() => app.script(`return document.activeElement?.getAttribute("aria-label") === "Delete Action Items & Bullets"`), "the focus on the next row");
  } finally {
    await app.stop();
  }
});
