#pragma once

// A seam for tests that play another program changing a name in the game folder at the worst
// moment: after the platform layer has looked at a name, freed it or written the file there,
// and before it uses it (creates a file there, changes its mode, renames the file there, opens
// the archive there). Nothing is called by default.

#include <filesystem>
#include <functional>

namespace vellomar::platform {

// Calls `hook` with the name at every such moment of any thread, one call at a time; an empty
// one stops.
void watch_name_races(std::function<void(const std::filesystem::path&)> hook);

// Told by the platform layer just before it uses a name it has looked at or freed.
void note_name_about_to_be_used(const std::filesystem::path& path);

}  // namespace vellomar::platform
