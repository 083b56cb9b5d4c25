/* Owns the X clipboard with a text, as another program's copy would, for the window tests.
 * Answers TARGETS and the text targets. Prints "holding" once it owns the clipboard, "served
 * TARGET" after each answer has reached the X server (so an event sent afterwards reaches the
 * requestor after the answer), and "lost" when another owner takes the clipboard, then exits.
 * Usage: hold_clipboard TEXT */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: hold_clipboard TEXT\n");
    return 2;
  }
  setvbuf(stdout, NULL, _IOLBF, 0);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "hold_clipboard: cannot open the display\n");
    return 1;
  }
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom text_atom = XInternAtom(display, "TEXT", False);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != window) {
    fprintf(stderr, "hold_clipboard: could not take the clipboard\n");
    return 1;
  }
  printf("holding\n");

  const char* text = argv[1];
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == SelectionClear) {
      printf("lost\n");
      return 0;
    }
    if (event.type != SelectionRequest) continue;
    const XSelectionRequestEvent* request = &event.xselectionrequest;
    XSelectionEvent answer = {0};
    answer.type = SelectionNotify;
    answer.requestor = request->requestor;
    answer.selection = request->selection;
    answer.target = request->target;
    answer.time = request->time;
    answer.property = request->property != None ? request->property : request->target;
    if (request->target == targets) {
      const Atom offered[] = {targets, utf8, XA_STRING, text_atom};
      XChangeProperty(display, request->requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      (const unsigned char*)offered, 4);
    } else if (request->target == utf8 || request->target == XA_STRING ||
               request->target == text_atom) {
      const Atom type = request->target == XA_STRING ? XA_STRING : utf8;
      XChangeProperty(display, request->requestor, answer.property, type, 8, PropModeReplace,
                      (const unsigned char*)text, (int)strlen(text));
    } else {
      answer.property = None;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, (XEvent*)&answer);
    XSync(display, False);
    char* name = XGetAtomName(display, request->target);
    printf("served %s\n", name != NULL ? name : "?");
    if (name != NULL) XFree(name);
  }
}
