// Short video files for the tests, muxed with libavformat from generated
// frames: raw YUV 4:2:0 pictures, so that no encoder is needed.
#pragma once

#include <string>

// Writes `frames` frames of width x height at `fps` frames per second into the
// container the file name's extension names (".avi", ".nut"); throws
// std::runtime_error when the library refuses.
void writeTestVideo(const std::string& path, int frames, int fps, int width = 32, int height = 24);
