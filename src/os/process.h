#pragma once
// The process layer below core: the operating system's process services that core and the crash
// hook need: naming threads, catching fatal faults, and writing crash reports with calls that are
// safe inside a fault handler (no allocation, no locks, no stdio). Unlike the platform layer
// (src/platform, which sits above core) these have no test double: tests rely on real thread
// names and on real faults ending the process, so unit tests and the application link the same
// library, kavel_os.
//
// Everything here depends on nothing of the system's own, so core can call it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavel::os {

// The process's own id.
std::uint64_t current_process_id() noexcept;

// True on the process's first thread.
bool current_thread_is_main() noexcept;

// Names the calling thread for debuggers and system tools. `name` is used as given: the
// caller keeps it within the system's limit (15 bytes here).
void set_current_thread_os_name(const char* name) noexcept;

// ---- Fatal faults ----

// What the system reports about a fault: a description of its kind ("SIGSEGV (invalid memory
// access)"), the faulting address when the kind carries one, and the program counter (0 when
// unknown).
struct FatalFault {
  const char* description;
  bool has_address;
  std::uintptr_t address;
  std::uintptr_t program_counter;
};

// Runs on the faulting thread, on an alternate stack; may use only the calls of this header.
using FatalFaultHandler = void (*)(const FatalFault& fault) noexcept;

// Installs `handler` for invalid memory access, abort, bus error, illegal instruction and
// arithmetic error. The first fault runs it; a fault on another thread meanwhile waits (up to
// 5 s) for it to finish. Afterwards the fault goes on to what was installed before (by
// default: ending the process). A second installation replaces only the handler. Also sets up
// the alternate stack for the calling thread and loads the unwinder, so that the first
// capture_stack_frames in a handler does not allocate.
void install_fatal_fault_handler(FatalFaultHandler handler);

// Hands aborts back to what was installed before (so an abort after a report already written
// does not write a second one).
void release_abort_handler() noexcept;

// ---- Raw output, safe inside a fault handler ----

// An open file for raw writes; kInvalidRawFile when opening failed.
using RawFile = int;
inline constexpr RawFile kInvalidRawFile = -1;
inline constexpr RawFile kRawStandardError = 2;

// Creates or truncates `path` for writing.
RawFile open_raw_file(const char* path) noexcept;
void close_raw_file(RawFile file) noexcept;

// Writes all bytes, resuming interrupted and partial writes.
bool write_raw(RawFile file, const char* data, std::size_t size) noexcept;

// Creates or truncates `path` and writes all bytes; returns whether every byte was written and
// the file closed.
bool write_whole_file_raw(const char* path, const char* data, std::size_t size) noexcept;

// Creates `path` and every missing parent folder; failures are ignored (the write that follows
// tells).
void make_directories_raw(const char* path) noexcept;

// The return addresses of the calling thread's stack, innermost (the caller's) first; returns
// their number.
int capture_stack_frames(void** frames, int max_frames) noexcept;

// One line per frame, with symbol names where the system knows them.
void write_stack_frames(RawFile file, void* const* frames, int count) noexcept;

// One text per frame, outside a fault handler (it allocates): module, readable symbol name and
// offset where the system knows them, and the address.
std::vector<std::string> describe_stack_frames(void* const* frames, int count);

// The wall clock in Unix seconds; 0 before 1970 or when unreadable.
std::uint64_t unix_seconds_raw() noexcept;

}  // namespace kavel::os
