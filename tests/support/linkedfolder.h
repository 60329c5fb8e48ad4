// A style folder that holds links, as one unpacked with its links may: "ext"
// leads to a folder beside it, "root" to the root, the file "link" to a file
// beside it ("secret"), "inner" to its own "pictures" folder (with "bg.png") and
// "self" to itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

struct LinkedFolder {
    // Made in the parent folder (ending in '/') as "style/", beside "outside/".
    explicit LinkedFolder(const std::string& parent) : folder(parent + "style/"), outside(parent + "outside/")
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder + "pictures");
        fs::create_directories(outside);
        std::ofstream(folder + "pictures/bg.png") << "picture";
        std::ofstream(outside + "secret") << "secret";
        fs::create_directory_symlink(outside, folder + "ext");
        fs::create_directory_symlink("/", folder + "root");
        fs::create_symlink(outside + "secret", folder + "link");
        fs::create_directory_symlink("pictures", folder + "inner");
        fs::create_directory_symlink(".", folder + "self");
    }

    // Both end in '/'.
    const std::string folder;
    const std::string outside;
};
