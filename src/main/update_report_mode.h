#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "updater/update_check.h"

namespace vellomar {

// The --check-update report: one JSON object with its members in byte order of their names,
// two-space pretty form, no final line feed.
std::string update_status_json(const UpdateCheck& check);

// Runs one update check and prints the report with a line feed on standard output; gives 0.
// A failed check writes "Update check failed: {}" on standard error only and gives 1.
int print_update_status_json(std::string_view manifest_url, const std::filesystem::path& game_dir);

}  // namespace vellomar
