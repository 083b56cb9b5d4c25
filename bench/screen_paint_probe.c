/* What a person sees of a window, from outside the program: the drawing that reaches the X
 * screen and the windows that go away, each with the wall-clock time it happened, and key presses
 * sent at a noted time. The window benchmarks read its lines to time "action to drawn" without
 * any hook in the program measured.
 *
 *   screen_paint_probe          reads commands on standard input, one a line:
 *     key KEYSYM-NAME           presses and releases the key (XTest) in the focused window
 *     mark NAME                 notes the time (e.g. just before the script launches a program)
 *   and writes, one a line, times in ms since the epoch with a fraction:
 *     sent TIME KEYSYM | mark TIME NAME
 *     damage TIME X Y WIDTH HEIGHT   a rectangle of the screen drawn (root coordinates)
 *     frame TIME HASH                the screen's content changed: its hash once the drawing
 *                                    reported up to TIME was read (a web view often draws its
 *                                    whole area again with nothing changed, so drawing alone does
 *                                    not say that anything looks different); read after drawing
 *                                    that is not left out only
 *     unmap TIME WINDOW              a top-level window (a child of the root) went away
 *
 * Drawing is read from the Damage extension on the root window, which reports what any window
 * draws on the screen; a rectangle of under 400 pixels (a caret's blink) is left out. */
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

enum { SMALLEST_SIDE = 24 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static void press(Display* display, KeySym sym) {
  KeyCode code = XKeysymToKeycode(display, sym);
  if (code == 0) return;
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

static void run_command(Display* display, char* line) {
  line[strcspn(line, "\n")] = '\0';
  if (strncmp(line, "key ", 4) == 0) {
    KeySym sym = XStringToKeysym(line + 4);
    printf("sent %.3f %s\n", now_ms(), line + 4);
    press(display, sym);
  } else if (strncmp(line, "mark ", 5) == 0) {
    printf("mark %.3f %s\n", now_ms(), line + 5);
  }
  fflush(stdout);
}

/* FNV-1a over the screen's pixels, read whole through shared memory. */
static uint64_t screen_hash(Display* display, Window root, XImage* image) {
  XShmGetImage(display, root, image, 0, 0, AllPlanes);
  const uint32_t* pixel = (const uint32_t*)image->data;
  const size_t count = (size_t)image->bytes_per_line / 4 * (size_t)image->height;
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ (pixel[i] & 0xffffff)) * 1099511628211ull;
  return hash;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  int damage_event, damage_error, xtest_event, xtest_error, major, minor;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error) ||
      !XTestQueryExtension(display, &xtest_event, &xtest_error, &major, &minor)) {
    fprintf(stderr, "the display lacks Damage or XTest\n");
    return 1;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XShmSegmentInfo segment;
  XImage* image =
      XShmCreateImage(display, attributes.visual, (unsigned)attributes.depth, ZPixmap, NULL,
                      &segment, (unsigned)attributes.width, (unsigned)attributes.height);
  if (image == NULL) {
    fprintf(stderr, "no shared-memory image\n");
    return 1;
  }
  segment.shmid =
      shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  if (segment.shmid < 0 || image->data == (char*)-1 || !XShmAttach(display, &segment)) {
    fprintf(stderr, "the display's shared memory is not usable\n");
    return 1;
  }
  shmctl(segment.shmid, IPC_RMID, NULL);
  uint64_t shown = screen_hash(display, root, image);
  XSelectInput(display, root, SubstructureNotifyMask);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XFlush(display);
  printf("ready %.3f\n", now_ms());
  fflush(stdout);

  char line[4096];
  struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    double drawn = 0;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      const double at = now_ms();
      if (event.type == damage_event + XDamageNotify) {
        const XDamageNotifyEvent* damage = (const XDamageNotifyEvent*)&event;
        const XRectangle* r = &damage->area;
        if (r->width >= SMALLEST_SIDE && r->height >= SMALLEST_SIDE) {
          printf("damage %.3f %d %d %d %d\n", at, r->x, r->y, r->width, r->height);
          drawn = at;
        }
      } else if (event.type == UnmapNotify && event.xunmap.event == root) {
        printf("unmap %.3f %lu\n", at, (unsigned long)event.xunmap.window);
      }
    }
    if (drawn > 0) {
      const uint64_t hash = screen_hash(display, root, image);
      if (hash != shown) printf("frame %.3f %016llx\n", drawn, (unsigned long long)hash);
      shown = hash;
    }
    fflush(stdout);
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      if (fgets(line, sizeof line, stdin) == NULL) break;
      run_command(display, line);
    }
  }
  XCloseDisplay(display);
  return 0;
}
