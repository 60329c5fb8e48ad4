// A file the test host reads (a project, the head of a picture): its kind is
// checked before anything is read, and opening it never waits, so that a
// FIFO or a device named in its place is refused instead of hanging the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputFile {
public:
    enum class State { Open, Missing, NotRegular, Unreadable };

    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    State state() const { return state_; }
    // What the system said of an unreadable file.
    std::string problem() const;
    // The file's size when it was opened.
    uint64_t size() const { return size_; }

    // Up to `count` bytes from where the last read ended; fewer only at the
    // end of the file or when reading fails (the state then says so).
    size_t read(char* buffer, size_t count);

private:
    int fd_ = -1;
    State state_ = State::Open;
    int error_ = 0;
    uint64_t size_ = 0;
};
