#include "updater/http_agent.h"

#include "config/build_settings.h"
#include "platform/root_certificates.h"

namespace vellomar {

platform::HttpClient build_http_agent(HttpUse use, const HttpAgentTestOptions& test_options) {
  platform::HttpClientSettings settings;
  settings.user_agent = std::string("VellomarLauncher/") + kLauncherVersion;
  settings.connect_timeout = std::chrono::seconds(6);
  settings.read_timeout = test_options.read_timeout.value_or(std::chrono::seconds(30));
  if (use == HttpUse::update_check) {
    // Interim answers or a trickle of bytes could otherwise hold a check, and a direct boot
    // waiting for it, for ever.
    settings.overall_timeout = test_options.overall_timeout.value_or(std::chrono::seconds(60));
  } else {
    settings.floor = platform::HttpClientSettings::Floor{
        .bytes = 1024, .window = test_options.floor_window.value_or(std::chrono::seconds(30))};
  }
  settings.max_redirects = 5;
  settings.root_certificates_pem = test_options.root_certificates_pem.value_or(
      std::string(platform::embedded_root_certificates()));
  return platform::HttpClient(std::move(settings));
}

}  // namespace vellomar
