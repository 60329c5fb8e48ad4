// A FIFO with a writer blocked opening it, as a program that feeds a FIFO
// waits for its reader: the writer's open returns only once something opens
// the FIFO for reading, so whether it still waits tells whether anything did.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

class BlockedFifoWriter {
public:
    // Makes the FIFO and returns once the writer waits in its open (within a
    // few seconds, or throws).
    explicit BlockedFifoWriter(std::string path) : path_(std::move(path))
    {
        if (mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO " + path_);
        writer_ = std::thread([this] {
            tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            opened_ = true;
            if (fd >= 0)
                ::close(fd);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!waitsInOpen()) {
            if (opened_ || std::chrono::steady_clock::now() > deadline) {
                release();
                throw std::runtime_error("the writer never waited on " + path_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    BlockedFifoWriter(const BlockedFifoWriter&) = delete;
    BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;
    ~BlockedFifoWriter() { release(); }

    // False once anything opened the FIFO for reading: a reader's open wakes
    // the writer at once, and it stays awake until its open has returned.
    bool stillBlocked() const { return !opened_ && waitsInOpen(); }

private:
    // Whether the writer's thread sleeps in the open call: the call its task
    // is blocked in, as the kernel reports it ("running" when it is not).
    bool waitsInOpen() const
    {
        if (tid_ == 0)
            return false;
        std::ifstream call("/proc/self/task/" + std::to_string(tid_) + "/syscall");
        long number = -1;
        return static_cast<bool>(call >> number) && number == SYS_openat;
    }

    // Opens the FIFO for reading, which lets the writer go, and waits for it.
    void release()
    {
        if (!writer_.joinable())
            return;
        const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_.join();
        if (reader >= 0)
            ::close(reader);
    }

    const std::string path_;
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> opened_{false};
    std::thread writer_;
};
