#include "core/log.h"

#include <cstdio>
#include <string>

namespace kavel {

// Minimal writer until the filtered console subscriber lands.
void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields) {
  static const char* const names[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
  std::string line = std::string(names[static_cast<int>(level)]) + " " + std::string(target) + ": " +
                     std::string(message);
  for (const auto& f : fields) line += " " + std::string(f.name) + "=" + f.value;
  line += "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace kavel
