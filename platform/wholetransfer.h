// Reads and writes on a POSIX descriptor that go on until every byte is
// through, as the store's and the temporary files' whole images need.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

// Repeats `call` (::read or ::write) until all `size` bytes are through;
// false when it fails or moves nothing (the end of the file, a full disk).
template <class Byte, class Call>
bool transferWhole(Call call, int fd, Byte* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = call(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
