// Times one cold start of a windowed program on the X server, from the screen alone (no driver,
// nothing inside the program): starts PROGRAM, waits for its top-level window titled TITLE to be
// mapped and grabs the window's pixels as fast as the server hands them over until they have
// settled. Prints, in ms after the exec:
//   mapped   the window was mapped
//   paint    the first frame that differs from the blank view seen at the map
//   content  the first frame from which the picture is the settled one (>= 97% of 32x32 tiles)
//   first_paint_watch TITLE PROGRAM [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kGrid = 32, kMaxFrames = 8192 };
static const double kSettledMs = 1500;  // unchanged this long: the picture has settled
static const double kGiveUpMs = 15000;

typedef struct {
  double t;
  uint64_t tiles[kGrid * kGrid];
  uint64_t whole;
} Frame;

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int titled(Display* dpy, Window w, const char* title) {
  char* name = NULL;
  int match = XFetchName(dpy, w, &name) && name != NULL && strcmp(name, title) == 0;
  if (name != NULL) XFree(name);
  return match;
}

// FNV-1a over each tile of the image.
static void hash_frame(XImage* img, Frame* f) {
  memset(f->tiles, 0, sizeof f->tiles);
  f->whole = 1469598103934665603ull;
  for (int y = 0; y < img->height; ++y) {
    const uint32_t* row = (const uint32_t*)(img->data + (size_t)y * img->bytes_per_line);
    const int ty = y * kGrid / img->height;
    for (int x = 0; x < img->width; ++x) {
      uint64_t* tile = &f->tiles[ty * kGrid + x * kGrid / img->width];
      *tile = (*tile ^ (row[x] & 0xffffff)) * 1099511628211ull;
      f->whole = (f->whole ^ (row[x] & 0xffffff)) * 1099511628211ull;
    }
  }
}

static int matching_tiles(const Frame* a, const Frame* b) {
  int same = 0;
  for (int i = 0; i < kGrid * kGrid; ++i) same += a->tiles[i] == b->tiles[i];
  return same;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s TITLE PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    fprintf(stderr, "no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  const double start = now_ms();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  Window target = 0;
  double mapped = 0;
  while (target == 0 && now_ms() - start < kGiveUpMs) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == MapNotify && titled(dpy, ev.xmap.window, argv[1])) {
        target = ev.xmap.window;
        mapped = now_ms() - start;
      }
    }
    if (target == 0) usleep(200);
  }

  static Frame frames[kMaxFrames];
  int count = 0;
  double last_change = 0;
  while (target != 0 && count < kMaxFrames) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, target, &attrs) || attrs.map_state != IsViewable) break;
    XImage* img = XGetImage(dpy, target, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (img == NULL) break;
    Frame* f = &frames[count];
    f->t = now_ms() - start;
    hash_frame(img, f);
    XDestroyImage(img);
    if (count == 0 || f->whole != frames[count - 1].whole) last_change = f->t;
    ++count;
    // A picture only counts as settled once something was painted over the blank view.
    if (frames[count - 1].whole != frames[0].whole && f->t - last_change > kSettledMs) break;
    if (f->t > kGiveUpMs) break;
  }

  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(10000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  if (count < 2) {
    fprintf(stderr, "the window titled \"%s\" was not seen painting\n", argv[1]);
    return 1;
  }

  const Frame* last = &frames[count - 1];
  double paint = -1;
  double content = -1;
  for (int i = 1; i < count && paint < 0; ++i) {
    if (frames[i].whole != frames[0].whole) paint = frames[i].t;
  }
  for (int i = count - 1; i >= 0; --i) {
    if (matching_tiles(&frames[i], last) * 100 < 97 * kGrid * kGrid) break;
    content = frames[i].t;
  }
  printf("mapped=%.1f paint=%.1f content=%.1f frames=%d\n", mapped, paint, content, count);
  return 0;
}
