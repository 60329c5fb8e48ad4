// A test fixture's own folder for what kxhost reads and writes, with the
// registry in it; made for each test and removed after it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class KxhostFolderTest : public ::testing::Test {
protected:
    // The folder is named by `prefix` and the process, so that test programs
    // running side by side keep apart.
    explicit KxhostFolderTest(const std::string& prefix)
        : folder_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder_);
    }
    ~KxhostFolderTest() override { std::filesystem::remove_all(folder_); }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string registry() const { return " --registry '" + path("registry") + "'"; }
    // The hidden files in the folder: what a write left beside its target.
    std::vector<std::string> hiddenFiles() const
    {
        std::vector<std::string> hidden;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.path().filename().string().rfind('.', 0) == 0)
                hidden.push_back(entry.path().filename().string());
        return hidden;
    }

    std::filesystem::path folder_;
};
