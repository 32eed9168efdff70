// Every command name in the front end's command module is one the native dispatcher knows:
// kavel-ipc (the core on the fake platform) answers none of them "Command … not found". The
// shell's own "plugin:" commands are answered by the window, not the dispatcher, and are left out.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { kavelIpc } from "./harness.mjs";

const MODULE = path.join(import.meta.dirname, "..", "..", "frontend", "src", "lib", "commands.js");

function commandNames() {
  const source = fs.readFileSync(MODULE, "utf8");
  const names = new Set([...source.matchAll(/invoke\(\s*["']([^"']+)["']/g)].map((match) => match[1]));
  return [...names].filter((name) => !name.startsWith("plugin:")).sort();
}

test("no command of the front end's command module is unknown to the dispatcher", async () => {
  const names = commandNames();
  assert.ok(names.length > 50, `only ${names.length} command names found in ${MODULE}`);
  const appdata = fs.mkdtempSync(path.join(os.tmpdir(), "kavel-ipc-names-"));
  const unknown = [];
  try {
    // One process for all; a command that ends it (or hangs) gets no reply and is passed over,
    // the rest go to a new process.
    for (let remaining = names; remaining.length > 0; ) {
      const replies = await kavelIpc(appdata, remaining.map((name) => ({ cmd: name, args: {} })), 30000);
      replies.forEach((reply, i) => {
        if (JSON.stringify(reply.err ?? "").includes(`Command ${remaining[i]} not found`)) unknown.push(remaining[i]);
      });
      remaining = remaining.slice(replies.length + 1);
    }
  } finally {
    fs.rmSync(appdata, { recursive: true, force: true });
  }
  assert.deepEqual(unknown, []);
});
