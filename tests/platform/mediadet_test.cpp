// The media detector reads real video files for their streams and lengths, and
// refuses everything else quickly.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/mediadet.h"
#include "platform/mediatype.h"
#include "platform/widestring.h"
#include "tests/platform/videofiles.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

CComPtr<IMediaDet> createDetector()
{
    CComPtr<IMediaDet> detector;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet,
                                     reinterpret_cast<void**>(&detector)));
    return detector;
}

TEST(MediaDet, ARealVideoGivesItsStreamTypeAndLength)
{
    const ScopedTempDir dir;
    const struct {
        const char* file;
        int frames;
        int fps;
        double seconds;
    } cases[] = {{"clip.avi", 50, 25, 2.0}, {"clip.nut", 45, 30, 1.5}, {"clip_30.avi", 90, 30, 3.0}};
    for (const auto& c : cases) {
        const std::string path = dir.path() + c.file;
        writeTestVideo(path, c.frames, c.fps);
        CComPtr<IMediaDet> detector = createDetector();
        ASSERT_EQ(S_OK, detector->put_Filename(CComBSTR(utf8ToWide(path)))) << c.file;
        LONG streams = 0;
        EXPECT_EQ(S_OK, detector->get_OutputStreams(&streams));
        EXPECT_EQ(1, streams);
        EXPECT_EQ(S_OK, detector->put_CurrentStream(0));
        GUID type = GUID_NULL;
        EXPECT_EQ(S_OK, detector->get_StreamType(&type));
        EXPECT_EQ(MEDIATYPE_Video, type);
        double length = 0;
        EXPECT_EQ(S_OK, detector->get_StreamLength(&length));
        EXPECT_NEAR(c.seconds, length, 0.05) << c.file;
        EXPECT_EQ(E_INVALIDARG, detector->put_CurrentStream(1));
    }
}

TEST(MediaDet, WhatIsNotAReadableVideoFailsAndLeavesNoFileOpen)
{
    const ScopedTempDir dir;
    writeTestVideo(dir.path() + "whole.nut", 50, 25);
    std::filesystem::copy_file(dir.path() + "whole.nut", dir.path() + "cut.nut");
    std::filesystem::resize_file(dir.path() + "cut.nut", 20);
    // One frame, then 2 GiB of zeros the demuxer would search through for its
    // next chunk; sparse, so it costs no disk.
    writeTestVideo(dir.path() + "padded.avi", 1, 25);
    std::filesystem::resize_file(dir.path() + "padded.avi",
                                 std::filesystem::file_size(dir.path() + "padded.avi") + (uintmax_t(2) << 30));
    std::ofstream(dir.path() + "text.avi") << "this is not a video at all, only words\n";
    std::ofstream(dir.path() + "empty.avi");
    std::filesystem::create_directory(dir.path() + "folder.avi");
    ASSERT_EQ(0, mkfifo((dir.path() + "pipe.avi").c_str(), 0600));
    for (const char* name : {"cut.nut", "padded.avi", "text.avi", "empty.avi", "folder.avi", "pipe.avi", "missing.avi",
                             "http://example.invalid/a.avi"}) {
        CComPtr<IMediaDet> detector = createDetector();
        ASSERT_EQ(S_OK, detector->put_Filename(CComBSTR(utf8ToWide(dir.path() + "whole.nut"))));
        const std::string path = std::string(name).find(':') == std::string::npos ? dir.path() + name : name;
        EXPECT_FALSE(SUCCEEDED(detector->put_Filename(CComBSTR(utf8ToWide(path))))) << name;
        LONG streams = 7;
        EXPECT_EQ(E_INVALIDARG, detector->get_OutputStreams(&streams)) << name;
        EXPECT_EQ(0, streams);
        double length = 0;
        EXPECT_EQ(E_INVALIDARG, detector->get_StreamLength(&length)) << name;
    }
}

} // namespace
