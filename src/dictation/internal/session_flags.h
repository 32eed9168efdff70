#pragma once
// The session flags: shared by the shortcut handling, the session start and the session end.
#include <atomic>
#include <cstdint>

namespace kavel {

extern std::atomic<bool> DICTATION_ACTIVE;  // a dictation session is running
extern std::atomic<bool> HOLD_SESSION;      // it was started by a hold-to-talk press
extern std::atomic<bool> MEDIA_PAUSED;      // the media key was sent when it started
// Raised by the session start after it won DICTATION_ACTIVE and before begin_recording, so the
// recording and the session end can tell sessions apart.
extern std::atomic<std::uint64_t> DICTATION_SESSION_SERIAL;

}  // namespace kavel
