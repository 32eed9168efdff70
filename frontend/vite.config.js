// Builds the front end into one module script under assets/ (hashed names) and its stylesheet,
// which goes into the document.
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
// script finds the page's static frame there and the frame never waits for it. Its fetch still
// starts from the head (a module preload in the script's place).
function scriptAtEndOfBody() {
  return {
    name: "kavel-script-at-end-of-body",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const script = html.match(/([ \t]*)<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"[^>]*><\/script>\n?/);
        if (!script) return html;
        const [tag, indent, src] = script;
        const preload = `${indent}<link rel="modulepreload" crossorigin href="${src}">\n`;
        return html.replace(tag, preload).replace("</body>", `  ${tag.trim()}\n</body>`);
      },
    },
  };
}

// The stylesheet goes into the document itself: the page's first frame waits for it, and fetched it
// would cost a round trip through the application before that frame (the policy allows inline
// styles, not inline scripts). A sheet with url() references stays a file: they resolve against
// the sheet's own address.
function stylesheetInDocument() {
  return {
    name: "kavel-stylesheet-in-document",
    transformIndexHtml: {
      order: "post",
      handler(html, { bundle }) {
        const link = html.match(/[ \t]*<link rel="stylesheet"[^>]*\bhref="\/([^"]+)"[^>]*>\n?/);
        const sheet = link && bundle?.[link[1]];
        if (!sheet || typeof sheet.source !== "string" || /<\/style|url\(/i.test(sheet.source)) return html;
        delete bundle[link[1]];
        return html.replace(link[0], `  <style>${sheet.source}</style>\n`);
      },
    },
  };
}

// The icon components of @lucide/svelte build every icon at run time through one generic component
// (derived attributes, a keyed list of dynamic elements); the nine on the first view took a third of
// its mount. Each icon imported from "@lucide/svelte/icons/<name>" is compiled instead from the
// package's own data into a component with the icon's elements written out. It takes the props the
// application passes (size, class, aria-hidden, ...) and draws the same picture.
const lucideIconsDir = fileURLToPath(new URL("./node_modules/@lucide/svelte/dist/icons/", import.meta.url));
const lucideImport = /^@lucide\/svelte\/icons\/([a-z0-9-]+)(?:\.js|\.svelte)?$/;
const staticIconPrefix = "/@kavel-static-icon/";

function escapeAttribute(value) {
  return String(value).replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/\{/g, "&#123;");
}

// The icon's component in the package; a name kept for an icon that was renamed is a module that
// re-exports the current one.
function lucideIconComponent(name) {
  const entry = readFileSync(join(lucideIconsDir, `${name}.js`), "utf8");
  const component = entry.match(/from "\.\/([a-z0-9-]+\.svelte)"/);
  if (!component) throw new Error(`@lucide/svelte/icons/${name}: no icon component found in the package`);
  return readFileSync(join(lucideIconsDir, component[1]), "utf8");
}

function staticIconSource(name) {
  const source = lucideIconComponent(name);
  const data = source.match(/__iconData = (\{.*?\});\n/);
  if (!data) throw new Error(`@lucide/svelte/icons/${name}: the icon's data was not found in the package`);
  const { node, size = 24 } = JSON.parse(data[1]);
  const children = node
    .map(([tag, attrs]) => `<${tag} ${Object.entries(attrs).map(([k, v]) => `${k}="${escapeAttribute(v)}"`).join(" ")} />`)
    .join("");
  return `<script>
  let { size = 24, class: className = undefined, ...rest } = $props();
</script>
<svg xmlns="http://www.w3.org/2000/svg" width={size} height={size} viewBox="0 0 ${size} ${size}" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" class={["lucide", "lucide-${name}", className]} {...rest}>${children}</svg>
`;
}

function staticLucideIcons() {
  return {
    name: "kavel-static-lucide-icons",
    enforce: "pre",
    resolveId(id) {
      const icon = id.match(lucideImport);
      return icon ? `${staticIconPrefix}${icon[1]}.svelte` : null;
    },
    load(id) {
      return id.startsWith(staticIconPrefix) ? staticIconSource(id.slice(staticIconPrefix.length, -".svelte".length)) : null;
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [
    refuseRawHtml(),
    scriptAtEndOfBody(),
    stylesheetInDocument(),
    staticLucideIcons(),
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
