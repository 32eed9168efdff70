#include <cstdio>

int main() {
  std::fputs("kavel: the application shell is not built yet.\n", stderr);
  return 1;
}
