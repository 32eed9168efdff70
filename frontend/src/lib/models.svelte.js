// The model catalogue with live download progress ("model-download-progress").
import { errorText, listen } from "./bridge.js";
import { listAvailableModels } from "./commands.js";

export const catalogue = $state({ models: [], error: "", progress: {} });

export async function loadModels() {
  try {
    catalogue.models = await listAvailableModels();
    catalogue.error = "";
  } catch (error) {
    catalogue.error = errorText(error);
  }
}

const FINISHED = new Set(["ready", "error", "not_downloaded", "paused"]);

// Follows download progress while the returned function is not called.
export function followDownloads() {
  return listen("model-download-progress", (event) => {
    if (!event || typeof event.model_id !== "string") return;
    catalogue.progress = { ...catalogue.progress, [event.model_id]: event };
    if (FINISHED.has(event.status)) loadModels();
  });
}

export const isSpeechModel = (model) => model.engine_type !== "gguf_llm";

export function formatSize(bytes) {
  const mb = Number(bytes) / 1048576;
  return mb >= 1024 ? `${(mb / 1024).toFixed(1)} GB` : `${Math.round(mb)} MB`;
}
