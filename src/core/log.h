#pragma once
// The logging facade: structured events (level, target, message, named fields) written to the
// console through an environment-filtered subscriber. Targets name the module, e.g.
// "kavel_lib::history". No secret (token, code, key, password) is ever passed here.
#include <initializer_list>
#include <string>
#include <string_view>

namespace kavel {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

struct LogField {
  std::string_view name;
  std::string value;
};

void log_event(LogLevel level, std::string_view target, std::string_view message,
               std::initializer_list<LogField> fields = {});

inline void log_error(std::string_view target, std::string_view message, std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Error, target, message, fields);
}
inline void log_warn(std::string_view target, std::string_view message, std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Warn, target, message, fields);
}
inline void log_info(std::string_view target, std::string_view message, std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Info, target, message, fields);
}
inline void log_debug(std::string_view target, std::string_view message, std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Debug, target, message, fields);
}
inline void log_trace(std::string_view target, std::string_view message, std::initializer_list<LogField> fields = {}) {
  log_event(LogLevel::Trace, target, message, fields);
}

}  // namespace kavel
