#include "utils/tempfile.h"

#include "platform/files.h"
#include "platform/lasterror.h"
#include "utils/stringutil.h"

namespace utils {
namespace {

constexpr char tempPrefix[] = "vel";

} // namespace

std::string tempFolder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    return length == 0 || length >= MAX_PATH ? std::string() : std::string(folder, length);
}

TempFile::~TempFile()
{
    remove();
}

bool TempFile::create(ULONGLONG size)
{
    remove();
    sweepTempFiles();
    const std::string folder = tempFolder();
    char name[MAX_PATH];
    if (folder.empty() || GetTempFileNameA(folder.c_str(), tempPrefix, 0, name) == 0)
        return false;
    fileName_ = name;
    HANDLE opened = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    handle_ = opened;
    if (size == 0)
        return true;
    return seek(static_cast<int64_t>(size), FILE_BEGIN) >= 0 && SetEndOfFile(handle_) && seek(0, FILE_BEGIN) == 0;
}

std::u16string TempFile::name() const
{
    return StringUtil().toWide(fileName_);
}

bool TempFile::write(const void* buffer, DWORD count)
{
    DWORD written = 0;
    return WriteFile(handle_, buffer, count, &written, nullptr) && written == count;
}

bool TempFile::read(void* buffer, DWORD count)
{
    DWORD got = 0;
    return ReadFile(handle_, buffer, count, &got, nullptr) && got == count;
}

int64_t TempFile::seek(int64_t distance, DWORD moveMethod)
{
    const auto bits = static_cast<uint64_t>(distance);
    auto high = static_cast<LONG>(static_cast<uint32_t>(bits >> 32));
    const DWORD low = SetFilePointer(handle_, static_cast<LONG>(static_cast<uint32_t>(bits)), &high, moveMethod);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return -1;
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32 | low);
}

bool TempFile::flush()
{
    return FlushFileBuffers(handle_);
}

void TempFile::close()
{
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
}

void TempFile::remove()
{
    close();
    if (!fileName_.empty())
        DeleteFileA(fileName_.c_str());
    fileName_.clear();
}

ULONGLONG tempDirFreeBytes()
{
    const std::string folder = tempFolder();
    ULARGE_INTEGER freeToCaller{0};
    if (folder.empty() || !GetDiskFreeSpaceExA(folder.c_str(), &freeToCaller, nullptr, nullptr))
        return 0;
    return freeToCaller.QuadPart;
}

void sweepTempFiles()
{
    const std::string folder = tempFolder();
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + tempPrefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (matchesTempFileName(found.cFileName, tempPrefix))
            DeleteFileA((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace utils
