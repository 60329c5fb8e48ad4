// Description files made by the effect-spec tests, in a private folder that is
// also the temporary folder (TMPDIR) while a test runs.
#pragma once

#include "effectspecs/scrambledxml.h"
#include "platform/files.h"
#include "platform/widestring.h"
#include "tests/support/scopedenv.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class XmlFilesTest : public ::testing::Test {
protected:
    // The bytes as they stand, in a file of the folder; its wide path.
    std::u16string write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder.path() + name, std::ios::binary) << bytes;
        return utf8ToWide(folder.path() + name);
    }

    // The text scrambled with the table, whatever it holds.
    std::u16string writeScrambled(const std::string& name, const std::string& text) const
    {
        std::string bytes(text.size(), '\0');
        const auto& table = descrambleTable();
        xorDescramble(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), text.size(), table.data(), table.size());
        return write(name, bytes);
    }

    std::string read(const std::u16string& path) const
    {
        std::ifstream file(wideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // The names of the temporary files left in the folder.
    std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            if (matchesTempFileName(name.c_str(), "vel"))
                names.push_back(name);
        }
        return names;
    }

    std::u16string at(const std::string& name) const { return utf8ToWide(folder.path() + name); }

    ScopedEnv utf8{"KX_CODEPAGE", nullptr};
    ScopedTempDir folder;
};
