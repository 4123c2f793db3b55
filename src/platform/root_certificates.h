#pragma once

#include <string_view>

namespace vellomar::platform {

// The public root certificates (PEM) built into the executable; the HTTPS client verifies
// servers against these and nothing else.
std::string_view embedded_root_certificates();

}  // namespace vellomar::platform
