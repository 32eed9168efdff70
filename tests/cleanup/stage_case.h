#pragma once
// One row of a stage's table of cases: the text in and the text the stage must give.
#include <ostream>
#include <string>

namespace kavel::testing_support {

struct StageCase {
  std::string input;
  std::string expected;
};

inline void PrintTo(const StageCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

}  // namespace kavel::testing_support
