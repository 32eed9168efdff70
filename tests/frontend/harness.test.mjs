// The harness itself against the real window: the session opens the settings window, a click on
// a button reaches the native side, and the overlay is the other window handle.
import assert from "node:assert/strict";
import { test } from "node:test";

import { launch, waitFor } from "./harness.mjs";

test("a click in the settings window reaches settings.json; the overlay is the other window", async () => {
  const app = await launch();
  try {
    await app.waitForOutput("Automation mode is on");
    const pause = await app.click("Pause dictation", { timeout: 20000 });
    await waitFor(() => app.readSettings().is_paused === true, "is_paused in settings.json");
    await waitFor(() => pause.isSelected(), "the pause switch on");

    await app.useWindow("overlay");
    assert.match(await app.driver.getCurrentUrl(), /window=overlay/);
  } finally {
    await app.stop();
  }
});
