// The fake site, identity and secure-token services as a process, for tests that run the real
// executable. Prints "port N" once it listens, then answers one command per line on standard
// input until it closes:
//   requests   one JSON line: every request so far, [{"method", "target", "body"}, ...]
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fake_auth_services.h"

int main() {
  kavel::test_support::FakeAuthServices services;
  std::cout << "port " << services.port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line != "requests") continue;
    nlohmann::json records = nlohmann::json::array();
    for (const auto& request : services.requests()) {
      records.push_back({{"method", request.method}, {"target", request.target}, {"body", request.body}});
    }
    std::cout << records.dump() << std::endl;
  }
  return 0;
}
