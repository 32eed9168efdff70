#include <string>
#include <vector>

#include "app/app.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  kavel::end_process(kavel::run(args));
}
