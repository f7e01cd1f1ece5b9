// Groups whose operations land with their own change.
#include "framework/qt/operations.h"

namespace lanvora::framework {
void register_tray_operations(AppImpl&) {}
void register_menu_operations(AppImpl&) {}
void register_dialog_operations(AppImpl&) {}
void register_clipboard_operations(AppImpl&) {}
void register_app_operations(AppImpl&) {}
}  // namespace lanvora::framework
