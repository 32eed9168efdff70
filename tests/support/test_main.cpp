// Entry point of every test program. Test programs end like the application does: background
// threads (workers, finishers, closers) are detached and never joined, so once the tests have run
// the process ends without static teardown; a thread still running would otherwise touch statics
// being destroyed and corrupt the heap at exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int status = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // the exit below skips the check LeakSanitizer would make at exit
#endif
  std::fflush(nullptr);
  std::_Exit(status);
}
