// Reads a project file (docs/project-format.md) into a Project. Every problem is
// a ProjectError whose message names the file, the field and what is wrong:
//   demo.json: media[2].usable[0]: end 3.5 is before start 4
#pragma once

#include "host/project.h"

#include <stdexcept>
#include <string>
#include <string_view>

class ProjectError : public std::runtime_error {
public:
    explicit ProjectError(const std::string& message) : std::runtime_error(message) {}
};

// Limits that keep a hostile file from exhausting the host.
constexpr size_t kMaxProjectBytes = 64u << 20;
constexpr int kMaxProjectDepth = 16;
constexpr size_t kMaxListEntries = 100000;

Project loadProject(const std::string& path);

// `path` names the document in messages and anchors its relative media paths.
Project parseProject(std::string_view text, const std::string& path);
