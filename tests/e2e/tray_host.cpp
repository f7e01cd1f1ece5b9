// Stands in for a desktop panel's tray host in the end-to-end tests (Xvfb has none): owns the
// display's tray selection as a panel does, announces it, and takes the icons that dock into a
// small window in the screen's top right corner, where a panel would show them (the toolkit's
// notifications point at the icon there). Prints "ready" once it owns the selection; ends when it
// loses it or is stopped.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return a;
}

constexpr uint32_t kRequestDock = 0;  // the tray protocol's first opcode

}  // namespace

int main() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "tray host: cannot open the display\n");
    return 1;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;

  const xcb_window_t host = xcb_generate_id(c);
  constexpr uint16_t kSize = 24;
  const uint32_t panel_colour = screen->black_pixel;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, host, screen->root, static_cast<int16_t>(screen->width_in_pixels - kSize), 0,
                    kSize, kSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &panel_colour);
  xcb_map_window(c, host);
  const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_number));
  const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
  xcb_set_selection_owner(c, host, selection, XCB_CURRENT_TIME);
  auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  const bool owned = owner && owner->owner == host;
  std::free(owner);
  if (!owned) {
    std::fprintf(stderr, "tray host: another one owns the tray\n");
    return 1;
  }

  // Clients already running learn of the new host from this announcement.
  xcb_client_message_event_t manager{};
  manager.response_type = XCB_CLIENT_MESSAGE;
  manager.format = 32;
  manager.window = screen->root;
  manager.type = atom(c, "MANAGER");
  manager.data.data32[0] = XCB_CURRENT_TIME;
  manager.data.data32[1] = selection;
  manager.data.data32[2] = host;
  xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
  xcb_flush(c);
  std::printf("ready\n");
  std::fflush(stdout);

  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    const uint8_t type = e->response_type & 0x7f;
    if (type == XCB_SELECTION_CLEAR) {
      std::free(e);
      break;
    }
    if (type == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if (m->type == opcode && m->data.data32[1] == kRequestDock) {
        const xcb_window_t icon = m->data.data32[2];
        xcb_reparent_window(c, icon, host, 0, 0);
        xcb_map_window(c, icon);
        xcb_flush(c);
      }
    }
    std::free(e);
  }
  xcb_disconnect(c);
  return 0;
}
