#pragma once

// The ZIP archives built by zip_fixtures.py with the zip command and Python's zipfile, made
// once per test program in a folder that goes when the program ends.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vellomar::testing {

// The folder holding the archives (and, under runtime_src/, the files the runtime archives
// were packed from).
const std::filesystem::path& zip_fixtures_dir();

// Writes an archive of the given entries (name, contents) with Python's zipfile, for names
// known only while a test runs.
void write_zip(const std::filesystem::path& archive,
               const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vellomar::testing
