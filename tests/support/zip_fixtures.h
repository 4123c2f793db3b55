#pragma once

// The ZIP archives built by zip_fixtures.py with the zip command and Python's zipfile, made
// once per test program in a folder that goes when the program ends.

#include <filesystem>

namespace vellomar::testing {

// The folder holding the archives (and, under runtime_src/, the files the runtime archives
// were packed from).
const std::filesystem::path& zip_fixtures_dir();

}  // namespace vellomar::testing
