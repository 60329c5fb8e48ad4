// Synthetic projects of a chosen size, for benchmarks and tests: videos with
// shots, usable ranges, exclusions, highlights and descriptor slices; pictures
// with rotations, motions and exclusions; music with sections and its analysis.
#pragma once

#include <cstdint>
#include <string>

struct ProjectSize {
    int videos = 0;
    int pictures = 0;
    // No music when 0.
    double musicSeconds = 0;
    // The same size and seed give the same project, byte for byte.
    uint32_t seed = 1;
};

// Writes the project file (docs/project-format.md) and its pictures, small PNG
// files in the folder "<file name without extension>-pictures" beside it (a
// link at the path is written through, its pictures beside the link, since a
// project's names are read relative to the name it is read by).
// Each file is an output (platform/outputfile.h), written whole or not at
// all, with its refusals; the pictures come first and the project last, so
// that whenever the run ends the project in place names whole pictures. A
// picture depends only on its number: one that replaces an earlier project's
// is the same picture. A size out of range, a project larger than the host
// reads, or a file that cannot be written is a ProjectError saying which.
void generateProject(const ProjectSize& size, const std::string& path);
