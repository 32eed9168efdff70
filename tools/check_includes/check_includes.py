#!/usr/bin/env python3
"""Checks the include rules between the modules under src/.

A module is a folder directly under src/ (the platform layer's subfolders, such as
platform/linux or platform/net, are modules of their own: they are the libraries the
platform headers are split into). A module may include any header of another module except
the files under an `internal/` folder, which only the module itself includes. The modules'
includes must not form a cycle.

A module's public header (src/<module>/<module>.h) declares what other modules use; it does not
pass its own internal headers on, so it includes none of them (EXCEPTIONS below lists any that
must, with the reason).

Operating-system headers (POSIX, sockets, run-time loading) are included only by the layers that
stand for the operating system: src/os (the process), src/platform/net (loopback sockets) and
src/platform/linux (every other service).

The developer tools and the benchmarks are users of the modules, like any other program: they
include the modules' public headers and none of their internal/ headers, except the few listed
in USER_EXCEPTIONS, each with its reason.

Usage: check_includes.py SRC_DIR [USER_DIR...]; the user folders (tools/, bench/) lie beside
SRC_DIR. Prints every finding and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
SYSTEM_HEADERS = re.compile(
    r"^(unistd|fcntl|dlfcn|pthread|poll|signal|netdb|pwd|spawn|termios|execinfo|link|sched|ucontext)\.h$"
    r"|^(sys|netinet|arpa)/")
SYSTEM_LAYERS = {"os", "platform/net", "platform/linux"}

# Public headers allowed to include one of their own internal headers: {(module, header): reason}.
EXCEPTIONS: dict[tuple[str, str], str] = {}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}

# Tools and benchmarks allowed to include internal headers, by their path beside src/:
# {file: ({header, ...}, reason)}. A benchmark that times one internal stage on its own is one.
USER_EXCEPTIONS: dict[str, tuple[set[str], str]] = {
    "bench/audio_bench.cpp": (
        {"audio/internal/processor.h", "audio/internal/recording.h", "dictation/internal/session_end.h",
         "dictation/internal/job.h", "vad/internal/vad_seam.h"},
        "times the resampler and the capture processor alone, and the session end up to the queued "
        "job with a scripted voice detector"),
    "bench/cleanup_numbers_bench.cpp": (
        {"cleanup/internal/rule_cues.h", "cleanup/internal/stages.h"},
        "times each rewrite stage alone as well as the whole pipeline"),
    "bench/file_transcribe_bench.cpp": (
        {"file_transcribe/internal/decode.h", "file_transcribe/internal/jobs.h"},
        "times the decoder alone against the ffmpeg tool, and one job with a recogniser that answers nothing"),
    "bench/hotkey_bench.cpp": (
        {"hotkey/internal/key_hook.h", "hotkey/internal/registration.h"},
        "times the keyboard hook's work per key event without a desktop"),
    "bench/llm_bench.cpp": (
        {"llm/internal/generation.h", "llm/internal/llama_binding.h"},
        "times the generation loop against llama.cpp's own example loop on the same loaded model"),
    "bench/models_bench.cpp": (
        {"models/internal/download.h"},
        "times the download worker alone against the curl tool"),
    "bench/transcribe_bench.cpp": (
        {"dictation/internal/worker.h"},
        "times one job through the worker's own step, without its thread and queue"),
    "tools/cleanup/main.cpp": (
        {"settings/internal/settings_json.h"},
        "builds the record from a settings file's text with the --set keys merged in, the file's own reader"),
}


def module_of(relative: pathlib.PurePosixPath) -> str:
    parts = relative.parts
    if parts[0] == "platform" and len(parts) > 2:
        return f"platform/{parts[1]}"
    return parts[0]


def is_internal(relative: pathlib.PurePosixPath) -> bool:
    return "internal" in relative.parts[:-1]


def is_public_header(relative: pathlib.PurePosixPath) -> bool:
    parts = relative.parts
    return len(parts) == 2 and parts[1] == f"{parts[0]}.h"


def find_cycle(graph: dict[str, set[str]]) -> list[str] | None:
    """One cycle of the graph as a list of modules (first repeated at the end), or None."""
    state: dict[str, int] = {}  # 1 on the current path, 2 done
    path: list[str] = []

    def visit(node: str) -> list[str] | None:
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(src: pathlib.Path) -> list[str]:
    findings = []
    graph: dict[str, set[str]] = {}
    for file in sorted(src.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or len(file.relative_to(src).parts) < 2:
            continue
        relative = pathlib.PurePosixPath(file.relative_to(src).as_posix())
        own = module_of(relative)
        text = file.read_text(encoding="utf-8", errors="replace")
        if own not in SYSTEM_LAYERS:
            for target in SYSTEM_INCLUDE.findall(text):
                if SYSTEM_HEADERS.search(target):
                    findings.append(f"{relative}: includes <{target}>, an operating-system header outside "
                                    "src/os, src/platform/net and src/platform/linux")
        for target in INCLUDE.findall(text):
            included = pathlib.PurePosixPath(target)
            if len(included.parts) < 2 or not (src / included).is_file():
                continue  # a header of the same folder or of a library
            other = module_of(included)
            if other == own:
                if is_public_header(relative) and is_internal(included) and (own, target) not in EXCEPTIONS:
                    findings.append(f"{relative}: the public header includes {target}, an internal header of "
                                    "its own module (declare what other modules use in the public header)")
                continue
            graph.setdefault(own, set()).add(other)
            if is_internal(included):
                findings.append(f"{relative}: includes {target}, an internal header of module {other}")
    cycle = find_cycle(graph)
    if cycle:
        findings.append("module cycle: " + " -> ".join(cycle))
    return findings


def check_users(src: pathlib.Path, users: pathlib.Path) -> list[str]:
    """The internal includes of the files under `users` (tools/, bench/) that USER_EXCEPTIONS does not
    list, and the listed ones no longer included."""
    findings = []
    root = src.parent
    for file in sorted(users.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES:
            continue
        relative = file.relative_to(root).as_posix()
        allowed, _ = USER_EXCEPTIONS.get(relative, (set(), ""))
        included = set()
        for target in INCLUDE.findall(file.read_text(encoding="utf-8", errors="replace")):
            header = pathlib.PurePosixPath(target)
            if not is_internal(header) or not (src / header).is_file():
                continue
            included.add(target)
            if target not in allowed:
                findings.append(f"{relative}: includes {target}, an internal header of module {module_of(header)} "
                                "(use the module's public header, or list the file in USER_EXCEPTIONS with the reason)")
        for target in sorted(allowed - included):
            findings.append(f"{relative}: no longer includes {target}; remove it from USER_EXCEPTIONS")
    return findings


def main() -> int:
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    findings = check(src)
    for users in sys.argv[2:]:
        findings += check_users(src, pathlib.Path(users).resolve())
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
