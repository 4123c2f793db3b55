#pragma once

namespace vellomar::platform {

// Ends the process at once with `status`: no static destructors and no exit handlers run.
// For leaving while a detached worker thread may still use what those would tear down.
[[noreturn]] void end_process_now(int status);

}  // namespace vellomar::platform
