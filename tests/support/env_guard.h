#pragma once
// Sets or clears environment variables for one test and puts the old values back afterwards.
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) apply(name, value);
  }

  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
  }

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// One variable set (a value) or unset (nullptr) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) {
    guard_.set(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

 private:
  EnvGuard guard_;
};
