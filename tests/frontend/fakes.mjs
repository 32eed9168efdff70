// Stand-ins for the page tests: a slow model hub on loopback, ports that are closed or taken, and
// model files installed by hand.
//
//   const hub = await slowHub();          // KAVEL_MODEL_HUB_URL: hub.url; hub.paths; hub.close()
//   const port = await closedPort();      // nothing listens there
//   const other = await occupiedPort();   // another program holds other.port until other.close()
//   installModels(app, ["ggml-base.en-q5_1.bin"]);   // -> the models folder
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import path from "node:path";

// Within the sizes the first catalogue entry to download can have (its figure is 80.5 MB): the
// download worker refuses a file far from its entry's size.
const SIZE = 48 * 1024 * 1024;
const CHUNK = 2 * 1024 * 1024;

// Serves `size` patterned bytes for every file, a chunk every 60 ms (so the checksum of any real
// entry fails at the end), and notes the paths asked for.
export async function slowHub(size = SIZE) {
  const paths = [];
  const server = http.createServer((request, response) => {
    paths.push(request.url);
    response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": size });
    let sent = 0;
    const timer = setInterval(() => {
      const piece = Math.min(CHUNK, size - sent);
      response.write(Buffer.alloc(piece, sent & 0xff));
      sent += piece;
      if (sent >= size) {
        clearInterval(timer);
        response.end();
      }
    }, 60);
    request.on("close", () => clearInterval(timer));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, paths, close: () => server.close() };
}

// Listens on a free loopback port, as another program would.
export async function occupiedPort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { port: server.address().port, close: () => new Promise((resolve) => server.close(resolve)) };
}

// A loopback port nothing listens on (free a moment ago).
export async function closedPort() {
  const taken = await occupiedPort();
  await taken.close();
  return taken.port;
}

// Puts files named as catalogue entries into the launched application's models folder, as a user
// copying models by hand would; returns the folder.
export function installModels(app, files) {
  const folder = path.join(app.appdata, "Kavel", "models");
  fs.mkdirSync(folder, { recursive: true });
  for (const file of files) fs.writeFileSync(path.join(folder, file), "model bytes");
  return folder;
}
