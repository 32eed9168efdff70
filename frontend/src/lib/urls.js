// Only absolute http and https links leave the application: anything else handed to the system's
// opener could start a program or open a local file.
export function safeExternalUrl(text) {
  let url;
  try {
    url = new URL(String(text));
  } catch {
    return null;
  }
  return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
}
