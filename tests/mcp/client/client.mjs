// The official MCP TypeScript SDK client against the application's endpoint.
//   node client.mjs ipc KAVEL_IPC SDK_FOLDER   kavel-ipc on the fake platform; endpoint and token
//                                              from get_mcp_server_info, as the settings view shows them
//   node client.mjs app KAVEL SDK_FOLDER       the real executable inside the desktop session; the
//                                              token is made in the keyring by a first request and
//                                              read back with secret-tool
// Either runs on a scratch folder with a history fixture and a free port in settings.json.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { pathToFileURL } from 'node:url';

const [mode, binary, sdkFolder] = process.argv.slice(2);
assert.ok(mode === 'ipc' || mode === 'app', `unknown mode ${mode}`);
const sdk = (file) => import(pathToFileURL(path.join(sdkFolder, 'node_modules/@modelcontextprotocol/sdk/dist/esm', file)).href);
const { Client } = await sdk('client/index.js');
const { StreamableHTTPClientTransport } = await sdk('client/streamableHttp.js');
const { McpError } = await sdk('types.js');

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const history = [
  { id: 'hist-3', text: 'Deploy the Straße service', timestamp: 1700000300000, formatted_time: '22:18 UTC',
    duration_ms: 15000, model_name: 'ggml-base.en-q5_1.bin', wpm: 120, word_count: 4 },
  { id: 'hist-2', text: 'notes about the budget', timestamp: 1700000200000, formatted_time: '22:16 UTC',
    duration_ms: 10000, model_name: 'ggml-base.en-q5_1.bin' },
  { id: 'hist-1', text: 'first dictation ever', timestamp: 1700000100000, formatted_time: '22:15 UTC',
    duration_ms: 5000, model_name: 'ggml-base.en-q5_1.bin', wpm: 96, word_count: 3 },
];

const appdata = fs.mkdtempSync(path.join(os.tmpdir(), 'kavel-mcp-client-'));
const config = path.join(appdata, 'com.kavel.app');
fs.mkdirSync(config, { recursive: true });
const port = await freePort();
fs.writeFileSync(path.join(config, 'settings.json'), JSON.stringify({
  hotkey: 'Ctrl+Alt+Space', mode: 'hold_to_talk', model_name: 'ggml-base.en-q5_1.bin', is_paused: false,
  mcp_server_enabled: true, mcp_port: port, onboarding_completed: true,
}));
fs.writeFileSync(path.join(config, 'history.json'), JSON.stringify(history));

// kavel-ipc: commands as JSON lines on standard input, replies on standard output.
function startIpc() {
  const child = spawn(binary, ['--appdata', appdata], { stdio: ['pipe', 'pipe', 'inherit'] });
  const replies = [];
  let waiting = null;
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if ('event' in message) return;
    if (waiting) { const w = waiting; waiting = null; w(message); } else replies.push(message);
  });
  const ipc = (cmd, args = {}) => {
    child.stdin.write(JSON.stringify({ cmd, args }) + '\n');
    if (replies.length) return Promise.resolve(replies.shift());
    return new Promise((resolve) => { waiting = resolve; });
  };
  return {
    info: async () => (await ipc('get_mcp_server_info')).ok,
    regenerate: async () => (await ipc('regenerate_mcp_token_cmd')).ok,
    stop: async () => {
      child.stdin.end();
      await new Promise((resolve) => child.on('exit', resolve));
    },
  };
}

// The real executable: its output is kept and shown only when a check fails.
function startApp() {
  const output = [];
  const child = spawn(binary, ['--autostart'], {
    env: { ...process.env, APPDATA: appdata, NO_COLOR: '1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  for (const stream of [child.stdout, child.stderr]) {
    readline.createInterface({ input: stream }).on('line', (line) => output.push(line));
  }
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const endpoint_url = `http://127.0.0.1:${port}/mcp`;
  return {
    output,
    info: async () => {
      // The first request, refused for want of a token, makes the token in the keyring.
      let status = 0;
      for (let tries = 0; tries < 600 && status !== 401; ++tries) {
        if (child.exitCode !== null) break;
        status = await fetch(endpoint_url, { method: 'POST', body: '{}' }).then((r) => r.status, () => 0);
        if (status !== 401) await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.equal(status, 401, 'the endpoint never answered');
      const token = execFileSync('secret-tool', ['lookup', 'service', 'Kavel', 'username', 'kavel_mcp_bearer_token'],
        { encoding: 'utf8' }).trim();
      assert.equal(fs.existsSync(path.join(config, 'mcp_token.txt')), false);
      return { is_running: true, port, endpoint_url, token };
    },
    regenerate: null,  // a command of the settings view: covered in ipc mode
    stop: async () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}

const target = mode === 'ipc' ? startIpc() : startApp();

async function connect(token) {
  const client = new Client({ name: 'kavel-test-agent', version: '1.0.0' });
  const transport = new StreamableHTTPClientTransport(new URL(info.endpoint_url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  await client.connect(transport);
  return client;
}

function toolText(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

let info;
try {
  info = await target.info();
  assert.equal(info.is_running, true);
  assert.equal(info.port, port);
  assert.equal(info.endpoint_url, `http://127.0.0.1:${port}/mcp`);
  assert.match(info.token, /^[0-9a-f]{64}$/);

  const client = await connect(info.token);
  assert.deepEqual(client.getServerVersion(), { name: 'kavel-desktop-mcp', version: '0.2.0' });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name),
    ['get_status', 'search_dictations', 'get_recent_dictations', 'get_dictation_by_id', 'get_productivity_telemetry']);

  const status = JSON.parse(toolText(await client.callTool({ name: 'get_status', arguments: {} })));
  assert.equal(status.total_dictations_saved, 3);
  assert.equal(status.engine, 'whisper.cpp (C API)');
  assert.equal(status.active_model, 'ggml-base.en-q5_1.bin');

  const found = JSON.parse(toolText(await client.callTool({ name: 'search_dictations', arguments: { query: 'STRASSE' } })));
  assert.deepEqual(found, []);
  const street = JSON.parse(toolText(await client.callTool({ name: 'search_dictations', arguments: { query: 'STRAßE' } })));
  assert.deepEqual(street.map((e) => e.id), ['hist-3']);

  const recent = JSON.parse(toolText(await client.callTool({ name: 'get_recent_dictations', arguments: { limit: 2 } })));
  assert.deepEqual(recent, history.slice(0, 2));

  const one = await client.callTool({ name: 'get_dictation_by_id', arguments: { id: 'hist-2' } });
  assert.equal(one.isError, false);
  assert.equal(toolText(one), JSON.stringify(history[1], Object.keys(history[1]).sort()));
  const missing = await client.callTool({ name: 'get_dictation_by_id', arguments: { id: 'nope' } });
  assert.equal(missing.isError, true);
  assert.equal(toolText(missing), "Dictation with ID 'nope' not found");

  const telemetry = JSON.parse(toolText(await client.callTool({ name: 'get_productivity_telemetry', arguments: {} })));
  assert.deepEqual(telemetry, { estimated_minutes_saved: '0.0', speaking_speed_wpm: '22', total_dictations: 3,
    total_words_dictated: 11 });

  await assert.rejects(client.callTool({ name: 'get_history', arguments: {} }),
    (e) => e instanceof McpError && e.code === -32601 && /Tool not found: get_history/.test(e.message));
  await client.close();

  const ping = (token) => fetch(info.endpoint_url, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ jsonrpc: '2.0', id: 1, method: 'ping' }),
  });
  if (target.regenerate) {
    const fresh = await target.regenerate();
    assert.match(fresh, /^[0-9a-f]{64}$/);
    assert.notEqual(fresh, info.token);
    assert.equal((await ping(info.token)).status, 401);
    assert.equal((await ping(fresh)).status, 200);
    await assert.rejects(connect(info.token));
    await (await connect(fresh)).close();
  } else {
    assert.equal((await ping(info.token)).status, 200);
    assert.equal((await ping('0'.repeat(64))).status, 401);
  }
  console.log(`MCP SDK client (${mode}): all checks passed`);
} catch (error) {
  if (target.output) console.error(target.output.join('\n'));
  throw error;
} finally {
  await target.stop();
  fs.rmSync(appdata, { recursive: true, force: true });
}
