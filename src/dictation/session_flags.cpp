#include "dictation/internal/session_flags.h"

namespace kavel {

std::atomic<bool> DICTATION_ACTIVE{false};
std::atomic<bool> HOLD_SESSION{false};
std::atomic<bool> MEDIA_PAUSED{false};
std::atomic<std::uint64_t> DICTATION_SESSION_SERIAL{0};

}  // namespace kavel
