#include "app/internal/slots.h"

#include <atomic>

namespace kavel {
namespace {

std::atomic<bool> g_power_monitor_started{false};

}  // namespace

bool mark_power_monitor_started() { return g_power_monitor_started.exchange(true); }

}  // namespace kavel
