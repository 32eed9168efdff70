// A view's read from the native side: the reply goes to `take`, and the promise resolves with the
// reason the read failed ("" when it worked), for the view to show where the value would be. A
// failed read keeps what the view showed before.
//
//   historyError = await load(getHistory, (entries) => (history = entries));
import { errorText } from "./bridge.js";

export async function load(read, take) {
  try {
    take(await read());
    return "";
  } catch (error) {
    return errorText(error);
  }
}
