// Drops files on a window the way a file manager does in the end-to-end tests: as the source of
// an XDND drag (version 5) offering "text/uri-list", aimed at the middle of the first top-level
// window whose title is the one given. Usage: xdnd-drop-stand-in TITLE FILE...
// Prints "dropped" once the window has taken the drop (XdndFinished), else fails with why.
#include <xcb/xcb.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The single connection every helper below uses; main sets it before calling any of them.
xcb_connection_t* c = nullptr;

// only_if_exists is 0, so the atom is created if absent. A missing reply, such as after a
// connection error, gives XCB_ATOM_NONE.
xcb_atom_t atom(const std::string& name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return a;
}

// The length 4096 is in 4-byte units, so at most 16384 bytes are read. Only 8-bit properties
// count; any other format, or a missing window or property, gives an empty string.
std::string property_text(xcb_window_t w, xcb_atom_t property) {
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
  std::string out;
  if (reply && reply->format == 8)
    out.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return out;
}

// Asks for a single unit because only existence matters. The reply's type is XCB_ATOM_NONE when
// the property is absent.
bool has_property(xcb_window_t w, xcb_atom_t property) {
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
  const bool there = reply && reply->type != XCB_ATOM_NONE;
  std::free(reply);
  return there;
}

// Only a viewable window, meaning it and all its ancestors are mapped, counts; hidden windows with
// the same title are skipped.
bool viewable(xcb_window_t w) {
  auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
  const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return shown;
}

// The first viewable window below `root` titled `title` that takes drops.
xcb_window_t find_window(xcb_window_t root, const std::string& title, xcb_atom_t net_wm_name, xcb_atom_t aware) {
  // Depth first in stacking order: a child that matches is taken, otherwise its subtree is
  // searched, and the loop ends at the first hit. A failed query, such as for a window destroyed
  // meanwhile, counts as no match.
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return XCB_WINDOW_NONE;
  xcb_window_t found = XCB_WINDOW_NONE;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
    const xcb_window_t w = kids[i];
    // Either _NET_WM_NAME or WM_NAME may carry the title, and each is compared byte for byte.
    const bool named = property_text(w, net_wm_name) == title || property_text(w, XCB_ATOM_WM_NAME) == title;
    if (named && viewable(w) && has_property(w, aware)) found = w;
    else found = find_window(w, title, net_wm_name, aware);
  }
  std::free(tree);
  return found;
}

// file:// address of a path, every byte outside the unreserved set percent-encoded.
std::string file_uri(const std::string& path) {
  // Each other byte is written as the two uppercase hex digits of its high and low nibble; a
  // space, 0x20, becomes "%20".
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char ch : path) {
    // The byte is passed as unsigned char, so bytes above 127 stay defined. setlocale is never
    // called, so they are not alphanumeric and get encoded.
    if (std::isalnum(ch) || std::strchr("-._~/", ch)) out += static_cast<char>(ch);
    else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// With an empty event mask, X delivers the event to the client that created `to`. The flush sends
// the message at once.
void send_message(xcb_window_t to, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = to;
  m.type = type;
  m.data.data32[0] = d0;
  m.data.data32[1] = d1;
  m.data.data32[2] = d2;
  m.data.data32[3] = d3;
  m.data.data32[4] = d4;
  xcb_send_event(c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(c);
}

// Returns exit status 1, so main can end with `return fail(...)`.
int fail(const char* why) {
  std::fprintf(stderr, "xdnd drop: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: xdnd-drop-stand-in TITLE FILE...");
  int screen_number = 0;
  c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) return fail("cannot open the display");
  // Moves the roots iterator to the screen named by the display string.
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;

  const xcb_atom_t aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
                   status = atom("XdndStatus"), drop = atom("XdndDrop"), finished = atom("XdndFinished"),
                   leave = atom("XdndLeave"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
                   type_list = atom("XdndTypeList"), uri_list = atom("text/uri-list"), targets = atom("TARGETS"),
                   net_wm_name = atom("_NET_WM_NAME");

  // Only a window that advertises XdndAware can be a target.
  const xcb_window_t target = find_window(screen->root, argv[1], net_wm_name, aware);
  if (target == XCB_WINDOW_NONE) return fail("no window with that title takes drops");
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, target), nullptr);
  // The origin in root coordinates plus half the size gives the centre. A 800x600 window at
  // (100,50) is aimed at (500,350).
  auto* origin = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, target, screen->root, 0, 0), nullptr);
  if (!geometry || !origin) return fail("the window's place cannot be read");
  const int x = origin->dst_x + geometry->width / 2, y = origin->dst_y + geometry->height / 2;
  std::free(geometry);
  std::free(origin);

  std::string uris;
  // Each URI ends in CRLF, as text/uri-list requires.
  for (int i = 2; i < argc; ++i) uris += file_uri(argv[i]) + "\r\n";

  const xcb_window_t source = xcb_generate_id(c);
  // A 1x1 window placed off screen and never mapped; it only needs an id to own the selection and
  // receive replies.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  // Lists the one offered type; XdndEnter names the same type directly.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, type_list, XCB_ATOM_ATOM, 32, 1, &uri_list);
  // Owning XdndSelection is what sends the target's data requests here.
  xcb_set_selection_owner(c, source, selection, XCB_CURRENT_TIME);
  xcb_flush(c);

  // Answers the window's requests for the dropped files while it decides and while it drops.
  auto serve = [&](xcb_generic_event_t* e) {
    if ((e->response_type & 0x7f) != XCB_SELECTION_REQUEST) return;
    auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r->time;
    n.requestor = r->requestor;
    n.selection = r->selection;
    n.target = r->target;
    // A requestor that sets no property gets the reply in a property named after the target.
    n.property = r->property == XCB_ATOM_NONE ? r->target : r->property;
    if (r->target == uri_list) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, n.property, uri_list, 8,
                          static_cast<uint32_t>(uris.size()), uris.data());
    } else if (r->target == targets) {
      const xcb_atom_t offered[] = {targets, uri_list};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, n.property, XCB_ATOM_ATOM, 32, 2, offered);
    } else {
      // A None property in the notify tells the requestor the target cannot be converted.
      n.property = XCB_ATOM_NONE;
    }
    xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
  };
  // Waits for a client message of `type` to the source, serving selection requests meanwhile.
  auto await_message = [&](xcb_atom_t type, uint32_t* data, std::chrono::milliseconds patience) {
    // Polls rather than blocks so the deadline holds, with 5 ms naps between empty polls.
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
      xcb_generic_event_t* e = xcb_poll_for_event(c);
      if (!e) {
        // A broken connection ends the wait at once instead of spinning until the deadline.
        if (xcb_connection_has_error(c)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // Frees the event on every way out of this pass, including the return of true.
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(e, &std::free);
      // Requests are served before the type is checked, so the target can fetch the files while
      // the source waits for XdndStatus or XdndFinished.
      serve(e);
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == type) {
          // Copies all five words before the event is freed.
          std::memcpy(data, m->data.data32, sizeof(m->data.data32));
          return true;
        }
      }
    }
    return false;
  };

  // Word 1's high byte holds version 5. Its bit 0 is clear, so the types sit in words 2 to 4, and
  // only uri_list is named.
  send_message(target, enter, source, 5u << 24, uri_list, XCB_ATOM_NONE, XCB_ATOM_NONE);
  // The page decides whether it takes the drop a little later than the first position: the
  // position is told again until the window accepts it, as a moving pointer would.
  bool accepted = false;
  for (int tries = 0; tries < 200 && !accepted; ++tries) {
    // x alternates between the centre and one pixel right of it, so each position differs from the
    // last.
    const int dx = tries % 2;
    // x goes in the high 16 bits and y in the low 16, with the copy action in word 4.
    send_message(target, position, source, 0, static_cast<uint32_t>((x + dx) << 16 | y), XCB_CURRENT_TIME, copy);
    uint32_t reply[5] = {};
    if (!await_message(status, reply, std::chrono::seconds(10))) {
      send_message(target, leave, source, 0, 0, 0, 0);
      return fail("the window does not answer the drag");
    }
    // Bit 0 of XdndStatus's flags word is set when the target will accept the drop.
    accepted = reply[1] & 1;
    // At most 200 positions, 20 ms apart after each refusal, with each answer awaited up to 10 s.
    if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!accepted) {
    send_message(target, leave, source, 0, 0, 0, 0);
    return fail("the window does not take the files");
  }
  // Word 2 carries the drop's timestamp.
  send_message(target, drop, source, 0, XCB_CURRENT_TIME, 0, 0);
  uint32_t done[5] = {};
  // Any XdndFinished counts as done; its flags are not read.
  if (!await_message(finished, done, std::chrono::seconds(30))) return fail("the window did not finish the drop");
  std::printf("dropped\n");
  xcb_disconnect(c);
  return 0;
}
