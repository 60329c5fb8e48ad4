// Picture scoring on PNG and JPEG files the tests write: brightness, contrast
// and coherence histograms against hand computations on exact-size
// thumbnails, the choice by dynamic programming, the host's mark, each file
// opened once however many pictures name it, and the host answers that must
// leave a picture without its bonus.
#include "selectionhost.h"

#include "selection/smartpic.h"
#include "tests/platform/picturefiles.h"

#include <png.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>

namespace {

using Colour = std::array<uint8_t, 3>;
using ColourAt = std::function<Colour(int x, int y)>;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

// The thumbnail's own size: its pixels are the file's.
constexpr int kWidth = SmartPic::kThumbWidth;
constexpr int kHeight = SmartPic::kThumbHeight;

// Rows are built top to bottom, each pixel adding its three channel samples left to right, so each
// row holds 3 × kWidth bytes of 8-bit RGB.
Bytes pngOf(const ColourAt& colourAt)
{
    std::vector<Bytes> rows;
    for (int y = 0; y < kHeight; ++y) {
        Bytes row;
        for (int x = 0; x < kWidth; ++x)
            for (uint8_t sample : colourAt(x, y))
                row.push_back(sample);
        rows.push_back(row);
    }
    return encodePng(PngPicture(kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8, rows));
}

// The same pixel order as pngOf, but the samples go into one flat buffer of three components per
// pixel instead of separate rows.
Bytes jpegOf(const ColourAt& colourAt)
{
    JpegPicture picture(kWidth, kHeight, 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (uint8_t sample : colourAt(x, y))
                picture.samples.push_back(sample);
    return encodeJpeg(picture);
}

ColourAt uniform(Colour colour)
{
    return [colour](int, int) { return colour; };
}

// The first `columns` columns in one colour, the rest in another.
ColourAt leftColumns(int columns, Colour left, Colour right)
{
    // Captures by value, so the returned function stays valid after the arguments are gone.
    return [=](int x, int) { return x < columns ? left : right; };
}

// Squares of 8 pixels, white and black.
ColourAt squares()
{
    // The square index sum is odd for white, so the square at the origin is black and neighbours
    // alternate.
    return [](int x, int y) { return (x / 8 + y / 8) % 2 ? kWhite : kBlack; };
}

// "0:784 63:224": the bins that count anything.
std::string binsText(const SmartPic::Histogram& histogram)
{
    // tellp is zero only before the first entry, so a space separates entries and a histogram with
    // no counted bin gives an empty string.
    std::ostringstream out;
    for (size_t bin = 0; bin < histogram.size(); ++bin)
        if (histogram[bin])
            out << (out.tellp() ? " " : "") << bin << ':' << histogram[bin];
    return out.str();
}

// Each test gets its own scratch folder and scorer, so files and anything the scorer keeps never
// cross between tests.
class SmartPicTest : public ::testing::Test {
protected:
    // Returns the full path of the written file, which is what the scorer and the picture notes
    // take.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        folder.write(name, bytes);
        return folder.path(name);
    }

    ScratchFolder folder;
    SmartPic scorer;
};

// ---------------------------------------------------------------------------

struct ScoreCase {
    const char* name;
    std::string file;
    Bytes bytes;
    // Expected scores are compared with exact float equality, so each value here must be exactly
    // what the scorer computes.
    float brightness;
    float contrast;
    // The coherent and incoherent histograms are written as binsText gives them; together their
    // counts cover every thumbnail pixel, 1200 in each case.
    std::string coherent;
    std::string incoherent;
};

TEST_F(SmartPicTest, ScoresMatchAHandComputationOnExactSizePictures)
{
    // Ten left columns giving 300 of 1200 pixels make the thumbnail 40 by 30, so leftColumns(4)
    // gives 4 × 30 = 120 pixels.
    const ScoreCase cases[] = {
        // 300 of 1200 pixels white: f = 0.25. Means 63.75: deviations 191 and
        // 63 per channel, 3 × (300 × 191 + 900 × 63) / 3600 = 95. Inner
        // pixels of each area are coherent: 8 × 28 white, 28 × 28 black.
        {"300 bright pixels", "300.png", pngOf(leftColumns(10, kWhite, kBlack)), 1.0f, 1.0f, "0:784 63:224",
         "0:116 63:76"},
        // 120 white: f = 0.1, 5 × 0.1.
        {"120 bright pixels", "120.png", pngOf(leftColumns(4, kWhite, kBlack)), 0.5f, 1.0f, "0:952 63:56",
         "0:128 63:64"},
        // Greys 100 and 60, mean 70: deviations 30 and 10, 3 × (300 × 30 +
        // 900 × 10) / 3600 = 15; luma 100 is not bright. Bins 21 and 0.
        {"two greys", "greys.png", pngOf(leftColumns(10, {100, 100, 100}, {60, 60, 60})), 0.0f, 15.0f / 35.0f,
         "0:784 21:224", "0:116 21:76"},
        {"a flat picture has no contrast", "flat.png", pngOf(uniform({128, 128, 128})), 1.0f, 0.0f, "42:1064",
         "42:136"},
        {"an unreadable file reads as black", "broken.png", Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}, 0.0f, 0.0f, "0:1064",
         "0:136"},
        {"a white JPEG", "white.jpg", jpegOf(uniform(kWhite)), 1.0f, 0.0f, "63:1064", "63:136"},
        {"a black JPEG", "black.jpg", jpegOf(uniform(kBlack)), 0.0f, 0.0f, "0:1064", "0:136"},
    };
    // Each case writes its file, reads it as a thumbnail and scores it, so a failure names the
    // case that broke.
    for (const ScoreCase& c : cases) {
        const SmartPic::PictureScore score = SmartPic::scoreThumbnail(scorer.readThumbnail(write(c.file, c.bytes)));
        EXPECT_EQ(c.brightness, score.brightness) << c.name;
        EXPECT_EQ(c.contrast, score.contrast) << c.name;
        EXPECT_EQ(c.coherent, binsText(score.coherent)) << c.name;
        EXPECT_EQ(c.incoherent, binsText(score.incoherent)) << c.name;
    }
    // broken.png was written by the loop above, so this comparison has to come after it.
    EXPECT_EQ(scorer.readThumbnail(folder.path("missing.png")), scorer.readThumbnail(folder.path("broken.png")))
        << "a missing file reads as black too";
}

// The large picture is exactly twice the thumbnail in each direction, and squares()(x / 2, y / 2)
// makes each 2 by 2 block one colour, so the thumbnail must equal the exact-size one pixel for
// pixel.
TEST_F(SmartPicTest, APictureOfAnotherSizeIsScoredOnItsThumbnail)
{
    // 80 x 60, squares of 16: the thumbnail halves it into squares of 8.
    std::vector<Bytes> rows;
    for (int y = 0; y < 60; ++y) {
        Bytes row;
        for (int x = 0; x < 80; ++x)
            for (uint8_t sample : squares()(x / 2, y / 2))
                row.push_back(sample);
        rows.push_back(row);
    }
    const std::string large = write("large.png", encodePng(PngPicture(80, 60, PNG_COLOR_TYPE_RGB, 8, rows)));
    EXPECT_EQ(scorer.readThumbnail(write("small.png", pngOf(squares()))), scorer.readThumbnail(large));
}

// ---------------------------------------------------------------------------

struct Pictures {
    // One picture medium per file, its motion mode as given.
    Pictures(const std::vector<std::string>& files, const std::vector<LONG>& modes = {})
        : media(projectOf(picturesOf(files, modes), steadyMusic(10)))
    {
        // Each note carries its file and its index in the list, which is the index the chosen
        // vector reports.
        for (size_t i = 0; i < files.size(); ++i)
            notes.push_back({files[i], static_cast<int>(i)});
    }

    static std::vector<Medium> picturesOf(const std::vector<std::string>& files, const std::vector<LONG>& modes)
    {
        std::vector<Medium> media;
        for (size_t i = 0; i < files.size(); ++i) {
            media.push_back(pictureMedium(files[i]));
            // A medium with no mode given gets 0, the unmarked mode in these cases.
            media.back().motionMode = i < modes.size() ? modes[i] : 0;
        }
        return media;
    }

    std::vector<int> choose(int count, IKXAppInfo* appInfo)
    {
        // Seeded with 99 so the exact-vector expectations fail unless selectPictures leaves only
        // its own choice in the vector.
        std::vector<int> chosen{99};
        SmartPic().selectPictures(chosen, count, notes, appInfo);
        return chosen;
    }
    // Asks the host's own application, with whatever faults a test has planted on that host.
    std::vector<int> choose(int count) { return choose(count, media.host.appInfo()); }

    // The host owns the media; when a Pictures goes out of scope its check that every host object
    // came back runs.
    SelectionHost media;
    std::vector<PictureNote> notes;
};

struct ChoiceCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<LONG> modes;
    int count;
    std::vector<int> chosen;
};

TEST_F(SmartPicTest, TheProgrammeChoosesQualityDifferenceSpreadAndTheHostsMarks)
{
    const std::string dark = write("dark.jpg", jpegOf(uniform(kBlack)));
    const std::string bright = write("bright.jpg", jpegOf(uniform(kWhite)));
    const std::string flat = write("flat.png", pngOf(uniform({128, 128, 128})));
    const std::string busy = write("busy.jpg", jpegOf(squares()));
    const std::string half = write("half.png", pngOf(leftColumns(20, kWhite, kBlack)));
    const std::string colours = write("colours.png", pngOf(leftColumns(20, {255, 0, 0}, {0, 0, 255})));
    // Mode 3 marks a picture for the host and 0 leaves it unmarked; black, white, flat and busy
    // pictures score differently enough to order the choices.
    const ChoiceCase cases[] = {
        {"one pick: the best quality", {bright, dark, flat, busy}, {}, 1, {3}},
        {"one pick: the first of equals", {dark, half, half, bright}, {}, 1, {1}},
        {"one pick: the marked of two equal pictures", {dark, dark}, {0, 3}, 1, {1}},
        {"the mark beats quality", {half, dark}, {0, 3}, 1, {1}},
        {"five identical pictures, two picks: the widest spread", {half, half, half, half, half}, {}, 2, {0, 4}},
        {"a differing picture beats a wider gap", {half, half, colours, half}, {}, 2, {0, 2}},
        {"every marked picture is taken, in list order", {busy, dark, busy, dark, busy}, {0, 3, 0, 3, 0}, 2, {1, 3}},
    };
    // A fresh Pictures per case, so host call counts and planted answers never carry into the next
    // case.
    for (const ChoiceCase& c : cases) {
        Pictures pictures(c.files, c.modes);
        EXPECT_EQ(c.chosen, pictures.choose(c.count)) << c.name;
    }
}

// Counts the opens of the files it watches, as the kernel reports them: an
// open that follows another of the same file with nothing read between may be
// folded into it, so a count may come out short, never long.
class OpenCounter {
public:
    // Non-blocking, so read returns at once with no events and the loop in opens ends when the
    // queue is empty.
    explicit OpenCounter(const std::vector<std::string>& files) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string& file : files)
            files_[inotify_add_watch(fd_, file.c_str(), IN_OPEN)] = file;
    }
    ~OpenCounter() { close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens since the last call, by file.
    std::map<std::string, int> opens()
    {
        std::map<std::string, int> counted;
        // Aligned for inotify_event so the cast below reads the event header at its alignment.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        while ((length = read(fd_, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // A descriptor not in files_ would count under an empty name, which the exact map
                // comparisons would then catch.
                ++counted[files_[event->wd]];
                // Each event is the fixed header plus len bytes of name, so the next one starts
                // after both.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return counted;
    }

private:
    int fd_;
    std::map<int, std::string> files_;
};

TEST_F(SmartPicTest, EachFileIsOpenedOnceHoweverManyPicturesNameIt)
{
    const std::string dark = write("dark.png", pngOf(uniform(kBlack)));
    const std::string busy = write("busy.jpg", jpegOf(squares()));
    Pictures pictures({dark, busy, dark, dark, busy, dark});
    // The counter starts after the files are written and the media built, so only the opens made
    // by selectPictures are counted.
    OpenCounter counter({dark, busy});
    SmartPic scorer;
    std::vector<int> first;
    scorer.selectPictures(first, 2, pictures.notes, pictures.media.host.appInfo());
    // Four notes name dark and two name busy, yet each file must show one open.
    EXPECT_EQ((std::map<std::string, int>{{dark, 1}, {busy, 1}}), counter.opens());

    // A second choice of the same scorer reads nothing again, and chooses as
    // a scorer of its own does.
    std::vector<int> second;
    scorer.selectPictures(second, 3, pictures.notes, pictures.media.host.appInfo());
    // An empty map means neither file was opened by the second call.
    EXPECT_EQ((std::map<std::string, int>{}), counter.opens());
    // pictures.choose runs a fresh SmartPic, so the reused scorer must choose exactly as a new one
    // does.
    EXPECT_EQ(pictures.choose(2), first);
    EXPECT_EQ(pictures.choose(3), second);
}

TEST_F(SmartPicTest, CountsOutsideOneToNChooseNoneOrAllWithoutReadingOrAsking)
{
    const std::string dark = write("dark.png", pngOf(uniform(kBlack)));
    // Zero and a negative count choose nothing; three or more of three pictures choose all, in
    // list order.
    for (const auto& [count, chosen] :
         std::vector<std::pair<int, std::vector<int>>>{{0, {}}, {-3, {}}, {3, {0, 1, 2}}, {7, {0, 1, 2}}}) {
        Pictures pictures({dark, dark, dark});
        EXPECT_EQ(chosen, pictures.choose(count)) << count;
        // A zero count of source-list queries shows no pictures were scored against the host's
        // marks.
        EXPECT_EQ(0, pictures.media.host.callCount("IKXAppInfo::QueryInterface(ISourceList)")) << count;
    }
}

// ---------------------------------------------------------------------------

struct BonusFaultCase {
    const char* name;
    std::function<void(TestHost&)> plant;
};

TEST_F(SmartPicTest, AHostThatCannotAnswerGivesNoBonusAndGetsEverythingBack)
{
    // The second of two equal dark pictures is marked; without its bonus the
    // first of equals is chosen.
    const std::string dark = write("dark.png", pngOf(uniform(kBlack)));
    // Each case makes one step on the way to a picture's motion mode fail or answer null; any of
    // them must leave the marked picture without its bonus.
    const BonusFaultCase cases[] = {
        {"no source list", [](TestHost& h) { h.failCall("IKXAppInfo::QueryInterface(ISourceList)", E_NOINTERFACE); }},
        {"a null source list", [](TestHost& h) { h.returnNull("IKXAppInfo::QueryInterface(ISourceList)"); }},
        {"no source", [](TestHost& h) { h.failCall("ISourceList::getSource", E_INVALIDARG); }},
        {"a null source", [](TestHost& h) { h.returnNull("ISourceList::getSource"); }},
        {"no picture motion",
         [](TestHost& h) { h.failCall("IKXMediaSource::QueryInterface(IPictureMotion)", E_NOINTERFACE); }},
        {"a null picture motion", [](TestHost& h) { h.returnNull("IKXMediaSource::QueryInterface(IPictureMotion)"); }},
        {"no motion mode", [](TestHost& h) { h.failCall("IPictureMotion::getMotionMode", E_FAIL); }},
    };
    for (const BonusFaultCase& c : cases) {
        Pictures pictures({dark, dark}, {0, 3});
        // The fault is planted before choosing, on this case's own host, so the next case starts
        // with a host that answers fully.
        c.plant(pictures.media.host);
        EXPECT_EQ(std::vector<int>{0}, pictures.choose(1)) << c.name;
    }
    Pictures pictures({dark, dark}, {0, 3});
    // No application at all leaves the bonus out the same way, so the first of the equal pictures
    // is chosen.
    EXPECT_EQ(std::vector<int>{0}, pictures.choose(1, nullptr)) << "no application";
}

} // namespace
