// The dynamic programme that places footage under the music segments, and the
// error that ends a construction when its score tables find no disk space.
#pragma once

#include <stdexcept>
#include <string>

class InsufficientDiskSpaceError : public std::runtime_error {
public:
    explicit InsufficientDiskSpaceError(const std::string& what) : std::runtime_error(what) {}
};
