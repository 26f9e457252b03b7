/*
 * Plays the source side of an XDND drag without a pointer: a hidden window owns the drag
 * selection, announces its types to the target, and waits for the replies. DropFiles only builds a
 * URI list and passes it to DropData, which runs the whole exchange on a connection of its own.
 * The order is fixed: a server time, selection ownership, the target's version, enter and
 * position, then drop once the target accepts. Requests for the data are answered in the same
 * event loop. Without KX_HAVE_XFIXES every drop fails with a reason.
 */
#include "FileDrop.h"

#include <chrono>
#include <thread>

#ifdef KX_HAVE_XFIXES
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace kx::test {

#ifdef KX_HAVE_XFIXES
namespace {

// The atoms of the protocol.
struct TDndAtoms {
  Atom Aware, Enter, Position, Reply, Drop, Finished, Leave, Selection, Copy, Targets;
  // False lets XInternAtom create a name the server has not met yet, so a missing name does not
  // come back as None.
  explicit TDndAtoms(Display* d)
      : Aware(XInternAtom(d, "XdndAware", False)),
        Enter(XInternAtom(d, "XdndEnter", False)),
        Position(XInternAtom(d, "XdndPosition", False)),
        Reply(XInternAtom(d, "XdndStatus", False)),
        Drop(XInternAtom(d, "XdndDrop", False)),
        Finished(XInternAtom(d, "XdndFinished", False)),
        Leave(XInternAtom(d, "XdndLeave", False)),
        Selection(XInternAtom(d, "XdndSelection", False)),
        Copy(XInternAtom(d, "XdndActionCopy", False)),
        Targets(XInternAtom(d, "TARGETS", False)) {}
};

// Every caller passes the source window as l0, which is how the target knows where to send its
// answers. The flush sends the message at once instead of leaving it in Xlib's buffer.
void SendDndMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0, e.xclient.data.l[1] = l1, e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3, e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

// Hands the data of the type a target asks for to it (or the list of the types offered).
void AnswerSelectionRequest(Display* d, const TDndAtoms& a, const XSelectionRequestEvent& r,
                            const std::vector<std::pair<Atom, std::string>>& offers) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  // None tells the requestor that the conversion was refused; it stays so when the requested type
  // matches no offer.
  reply.xselection.property = None;
  // Older requestors may name no property; the convention is then to use the target atom as the
  // property.
  const Atom property = r.property != None ? r.property : r.target;
  if (r.target == a.Targets) {
    std::vector<Atom> offered = {a.Targets};
    for (const auto& o : offers) offered.push_back(o.first);
    XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(offered.data()), int(offered.size()));
    reply.xselection.property = property;
  }
  for (const auto& [type, bytes] : offers)
    if (r.target == type) {
      XChangeProperty(d, r.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
      reply.xselection.property = property;
    }
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

}  // namespace
#endif

bool DropFiles(const std::string& display, unsigned long target, int x, int y,
               const std::vector<std::string>& files, double seconds, std::string& why) {
  std::string uris;
  for (const std::string& f : files) uris += "file://" + f + "\r\n";
  return DropData(display, target, x, y, {{"text/uri-list", uris}}, seconds, why);
}

bool DropData(const std::string& display, unsigned long target, int x, int y,
              const std::vector<std::pair<std::string, std::string>>& data, double seconds, std::string& why) {
#ifdef KX_HAVE_XFIXES
  // The enter message has room for three types; more would need a type list property on the source
  // window.
  if (data.empty() || data.size() > 3) {
    why = "one to three types are offered";
    return false;
  }
  Display* d = XOpenDisplay(display.c_str());
  if (!d) {
    why = "the display could not be opened";
    return false;
  }
  const TDndAtoms a(d);
  const Window root = DefaultRootWindow(d);
  const Window source = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
  // Without this mask the PropertyNotify awaited below would not arrive. The client messages and
  // selection requests need no mask.
  XSelectInput(d, source, PropertyChangeMask);
  // A time of the server's own, from a change of the source's property.
  XChangeProperty(d, source, XInternAtom(d, "KX_DROP_TIME", False), XA_ATOM, 32, PropModeReplace, nullptr, 0);
  Time now = CurrentTime;
  for (XEvent e; now == CurrentTime;) {
    XNextEvent(d, &e);
    if (e.type == PropertyNotify) now = e.xproperty.time;
  }
  std::vector<std::pair<Atom, std::string>> offers;
  for (const auto& [type, bytes] : data) offers.push_back({XInternAtom(d, type.c_str(), False), bytes});
  // Ownership comes before the first message, so the target can ask for the data as soon as it
  // hears of the drag.
  XSetSelectionOwner(d, a.Selection, source, now);

  // The target's version of the protocol.
  long version = 0;
  {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, Window(target), a.Aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &left,
                           &data) == Success &&
        data && count == 1)
      version = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
  }
  bool done = false;
  if (version < 2) {
    why = "the window takes no drops";
  } else {
    if (version > 5) version = 5;
    long types[3] = {None, None, None};
    for (size_t i = 0; i < offers.size(); ++i) types[i] = long(offers[i].first);
    // The version sits in the top byte of the second value: 5 gives 0x05000000. The low bit stays
    // clear, meaning no more than three types; unused slots are None.
    SendDndMessage(d, Window(target), a.Enter, long(source), version << 24, types[0], types[1], types[2]);
    // The point is packed as x in the high half and y in the low: (100, 50) gives 6553650.
    SendDndMessage(d, Window(target), a.Position, long(source), 0, long(x) << 16 | y, long(now), long(a.Copy));
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    enum { Moving, Dropped } step = Moving;
    // Set ahead of the wait, so that a timeout leaves the stage reached in Why. It is not cleared
    // on success.
    why = "the window did not answer the drag";
    while (!done && std::chrono::steady_clock::now() < end) {
      // XNextEvent would block past the deadline, so it is called only when an event is waiting.
      if (!XPending(d)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      XEvent e;
      XNextEvent(d, &e);
      // Answered in either step, since a target may read the data while deciding or after the
      // drop.
      if (e.type == SelectionRequest) {
        AnswerSelectionRequest(d, a, e.xselectionrequest, offers);
      } else if (e.type == ClientMessage && e.xclient.message_type == a.Reply && step == Moving) {
        // Bit 0 of the status says whether the target would accept the drop here.
        if (!(e.xclient.data.l[1] & 1)) {
          why = "the window refused the drop";
          SendDndMessage(d, Window(target), a.Leave, long(source), 0, 0, 0, 0);
          break;
        }
        SendDndMessage(d, Window(target), a.Drop, long(source), 0, long(now), 0, 0);
        // Later status messages are now ignored, so the drop is sent once.
        step = Dropped;
        why = "the window did not finish the drop";
      } else if (e.type == ClientMessage && e.xclient.message_type == a.Finished && step == Dropped) {
        done = true;
      }
    }
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return done;
#else
  (void)display, (void)target, (void)x, (void)y, (void)data, (void)seconds;
  why = "built without the display library";
  return false;
#endif
}

}  // namespace kx::test

#ifdef KX_HAVE_XFIXES
#include "DisplayMacrosEnd.h"
#endif
