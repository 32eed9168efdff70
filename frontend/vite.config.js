// Builds the front end into one module script and one stylesheet under assets/ (hashed names).
// The page runs under a content-security policy without inline scripts or eval, and every text
// from outside (transcripts, file and window names, provider errors) must reach the page as text:
// the build refuses raw-HTML insertion outright and treats accessibility warnings as errors.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";
import { svelte } from "@sveltejs/vite-plugin-svelte";

const sourceDir = fileURLToPath(new URL("./src", import.meta.url));
const rawHtmlPatterns = [/\{@html\b/, /\binnerHTML\b/, /\bouterHTML\b/, /\binsertAdjacentHTML\b/];

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? sourceFiles(path) : [path];
  });
}

// Fails the build when any source file inserts raw HTML.
function refuseRawHtml() {
  return {
    name: "kavel-refuse-raw-html",
    buildStart() {
      for (const file of sourceFiles(sourceDir)) {
        const text = readFileSync(file, "utf8");
        const hit = rawHtmlPatterns.find((pattern) => pattern.test(text));
        if (hit) this.error(`${relative(sourceDir, file)}: raw HTML insertion (${hit.source}) is not allowed`);
      }
    },
  };
}

// The build puts the module script into the head; it belongs at the end of the body (async), so the
// page's static frame paints without waiting for the script and the script finds the frame there.
function scriptAtEndOfBody() {
  return {
    name: "kavel-script-at-end-of-body",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const script = html.match(/[ \t]*<script\b[^>]*\btype="module"[^>]*><\/script>\n?/);
        if (!script) return html;
        return html.replace(script[0], "").replace("</body>", `  ${script[0].trim()}\n</body>`);
      },
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [
    refuseRawHtml(),
    scriptAtEndOfBody(),
    svelte({
      onwarn(warning, handler) {
        if (warning.code?.startsWith("a11y")) {
          throw new Error(`${warning.filename}:${warning.start?.line}: ${warning.message}`);
        }
        handler(warning);
      },
    }),
  ],
  build: {
    outDir: process.env.KAVEL_FRONTEND_OUT || "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    chunkSizeWarningLimit: 250,
  },
});
