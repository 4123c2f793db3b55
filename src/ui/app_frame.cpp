// The per-frame operation of the window.

#include "ui/launcher_app.h"
#include "ui/navigation.h"

namespace vellomar {

void LauncherApp::update(FrameContext& frame) {
  update_frame(frame);
  // Every frame, so the path is there whenever the window closes.
  publish_restart_path();
}

void LauncherApp::update_frame(FrameContext& frame) {
  // The only repaint the app asks for itself: it keeps worker messages flowing onto the
  // screen while nobody touches the window.
  frame.request_repaint_after(kRepaintInterval);
  handle_worker_messages(frame);
  apply_navigation_actions(*this, gather_navigation_actions(*this, frame), frame);
  draw_window(frame);
  reveal_focus = false;  // the lists have scrolled to it, or the page has none
}

}  // namespace vellomar
