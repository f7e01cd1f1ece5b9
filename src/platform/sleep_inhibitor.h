#pragma once

namespace lanvora::platform {

// Keeps the display on through the session bus's org.freedesktop.ScreenSaver and the system
// from idling into sleep through logind's "idle" inhibitor. Each is held at most once, however
// often this is called; one that could not be taken is tried again on the next call. Answers
// true when at least one of them is held afterwards, false when neither is (no bus, no service).
bool hold_sleep_inhibitors();

// Releases whatever hold_sleep_inhibitors holds. Answers false only when the screen saver
// service refused the release.
bool release_sleep_inhibitors();

}  // namespace lanvora::platform
