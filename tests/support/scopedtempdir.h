// A private folder for one test, named by TMPDIR while the test runs and removed
// with its contents afterwards. Made inside the folder TMPDIR named before.
#pragma once

#include "tests/support/scopedenv.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class ScopedTempDir {
public:
    ScopedTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxtest-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a test folder");
        folder = pattern + "/";
        tmpdir = std::make_unique<ScopedEnv>("TMPDIR", pattern.c_str());
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    ~ScopedTempDir()
    {
        tmpdir.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // With a trailing '/'.
    const std::string& path() const { return folder; }

private:
    std::string folder;
    std::unique_ptr<ScopedEnv> tmpdir;
};
