// The titles tests' fixture: a text object made from a module file in a test
// folder, so its style folder is one the test fills, with a private registry
// and module language for each test.
#pragma once

#include "platform/comptr.h"
#include "platform/widestring.h"
#include "style/localizedtext.h"
#include "tests/support/scopedregistry.h"
#include "tests/support/scopedtempdir.h"
#include "tests/titles/testtext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

inline constexpr char kTestModule[] = "S52606_Orrisdale";

class TextObjectTest : public ::testing::Test {
protected:
    TextObjectTest() { std::filesystem::create_directories(styleFolder()); }
    ~TextObjectTest() override { setCurrentLanguage(1033); }

    // A new text object of the test's module; the test's references hold it.
    TestText& create()
    {
        TestText::nextModulePath = dir.path() + kTestModule + ".so";
        auto* object = new CComObject<TestText>();
        text = static_cast<IKXText2*>(object);
        return *object;
    }

    std::string styleFolder() const { return dir.path() + kTestModule + "/"; }

    // A file of the style folder.
    void write(const std::string& name, const std::string& content) const
    {
        const std::filesystem::path path = styleFolder() + name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    // A description with the elements given inside its root.
    void writeDescription(const std::string& kind, const std::string& elements) const
    {
        write(std::string(kTestModule) + "_" + kind + ".xml",
              "<?xml version=\"1.0\"?>\n<textstyle>\n" + elements + "\n</textstyle>\n");
    }

    ScopedTempDir dir;
    ScopedRegistryFolder registry;
    CComPtr<IKXText2> text;
};
