#pragma once
#include <cstdint>
#include <string>

#include "framework/application.h"

namespace lanvora::framework {

// Which window properties are saved (the default is all of them, 0x3f).
enum WindowStateFlags : std::uint32_t {
  kStateSize = 1,
  kStatePosition = 2,
  kStateMaximized = 4,
  kStateVisible = 8,
  kStateDecorations = 16,
  kStateFullscreen = 32,
};

// Saves each window's state in `<config folder>/<state_file>` when it closes and restores it
// when a window of the same label is created. Only the size is implemented: the launcher saves
// nothing else. Pages may also call window-state:filename (answers the file's name),
// save_window_state { flags? } (saves every window now) and restore_state { label?, flags? }
// (gives the window its saved size again); `flags` narrows what the plug-in keeps, never widens it.
Plugin window_state_plugin(std::uint32_t flags, std::string state_file = ".window-state.json");

}  // namespace lanvora::framework
