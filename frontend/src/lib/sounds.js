// The overlay's sound cues, made with Web Audio (no sound files to ship). The overlay is never
// clicked, so its AudioContext may stay suspended unless the view allows autoplay; then the cue
// is simply silent.
let context = null;

const CUES = {
  start: [[660, 0], [880, 0.09]],
  stop: [[880, 0], [660, 0.09]],
  success: [[784, 0], [1047, 0.08], [1319, 0.16]],
};

function audioContext() {
  if (!context && typeof AudioContext === "function") context = new AudioContext();
  return context;
}

export function playCue(name) {
  const notes = CUES[name];
  const ctx = audioContext();
  if (!notes || !ctx) return;
  if (ctx.state === "suspended") ctx.resume().catch(() => {});
  const start = ctx.currentTime + 0.01;
  for (const [frequency, offset] of notes) {
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.type = "sine";
    osc.frequency.value = frequency;
    gain.gain.setValueAtTime(0.0001, start + offset);
    gain.gain.exponentialRampToValueAtTime(0.12, start + offset + 0.015);
    gain.gain.exponentialRampToValueAtTime(0.0001, start + offset + 0.12);
    osc.connect(gain).connect(ctx.destination);
    osc.start(start + offset);
    osc.stop(start + offset + 0.14);
  }
}
