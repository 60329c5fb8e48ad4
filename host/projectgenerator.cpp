#include "host/projectgenerator.h"

#include "host/jsonsummary.h"
#include "platform/outputfile.h"
#include "host/projectreader.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

using ProjectWriter = rapidjson::Writer<rapidjson::StringBuffer>;
namespace fs = std::filesystem;

namespace {

constexpr double kMaxMusicSeconds = 1e6;
// Bytes of the project text, on average (measured over thousands): around
// the media, for a video, a picture, a second of music.
constexpr double kFixedBytes = 250;
constexpr double kVideoBytes = 2220;
constexpr double kPictureBytes = 100;
constexpr double kMusicBytesPerSecond = 43;

// Uniform numbers from a generator whose sequence the standard fixes, so that
// a seed gives the same project everywhere.
class Draws {
public:
    explicit Draws(uint32_t seed) : engine_(seed) {}

    double uniform(double low, double high) { return low + (high - low) * (engine_() / 4294967296.0); }
    bool chance(double probability) { return uniform(0, 1) < probability; }
    int below(int count) { return std::min(count - 1, static_cast<int>(uniform(0, count))); }

private:
    std::mt19937 engine_;
};

// Times to the hundredth, as a person would write them.
double r2(double value)
{
    return std::round(value * 100) / 100;
}

using Ranges = std::vector<std::pair<double, double>>;

void putNumbers(ProjectWriter& json, const std::vector<double>& numbers)
{
    json.StartArray();
    for (double number : numbers)
        json.Double(number);
    json.EndArray();
}

void putRanges(ProjectWriter& json, const char* name, const Ranges& ranges)
{
    json.Key(name);
    json.StartArray();
    for (const auto& [start, end] : ranges)
        putNumbers(json, {start, end});
    json.EndArray();
}

// Shot boundaries every 2.5 to 8 seconds, none in the last 1.5.
std::vector<double> shotsOf(Draws& draws, double start, double end)
{
    std::vector<double> shots;
    for (double t = start + draws.uniform(2.5, 8.0); t < end - 1.5; t += draws.uniform(2.5, 8.0))
        shots.push_back(r2(t));
    return shots;
}

// The analysis drops a little shaky footage at both ends of every piece
// between the exclusions.
Ranges usableOf(Draws& draws, double start, double end, const Ranges& exclusions)
{
    Ranges usable;
    double pieceStart = start;
    Ranges bounds = exclusions;
    bounds.emplace_back(end, end);
    for (const auto& [excludedStart, excludedEnd] : bounds) {
        const double s = r2(pieceStart + draws.uniform(0.2, 0.8));
        const double e = r2(excludedStart - draws.uniform(0.2, 0.8));
        if (e - s > 1.0)
            usable.emplace_back(s, e);
        pieceStart = excludedEnd;
    }
    return usable;
}

Ranges highlightsOf(Draws& draws, const Ranges& usable)
{
    Ranges highlights;
    const int count = draws.below(3);
    for (int i = 0; i < count && !usable.empty(); ++i) {
        const auto [s, e] = usable[static_cast<size_t>(draws.below(static_cast<int>(usable.size())))];
        if (e - s > 4) {
            const double a = draws.uniform(s, e - 3);
            highlights.emplace_back(r2(a), r2(a + draws.uniform(1.0, 2.5)));
        }
    }
    std::sort(highlights.begin(), highlights.end());
    return highlights;
}

// One slice every two seconds of the whole file.
void putSlices(ProjectWriter& json, Draws& draws, double duration)
{
    json.Key("slices");
    json.StartArray();
    for (double t = 0; t < duration - 0.01;) {
        const double end = std::min(duration, r2(t + 2.0));
        json.StartObject();
        member(json, "start", r2(t));
        member(json, "end", end);
        json.Key("features");
        json.StartArray();
        for (int i = 0; i < 5; ++i)
            json.Double(r2(draws.uniform(0, 1)));
        json.EndArray();
        json.Key("signature");
        json.StartArray();
        for (int i = 0; i < 8; ++i)
            json.Int(draws.below(4096));
        json.EndArray();
        json.EndObject();
        t = end;
    }
    json.EndArray();
}

void putVideo(ProjectWriter& json, Draws& draws, int index)
{
    json.StartObject();
    member(json, "type", "video");
    member(json, "path", "clips/clip-" + std::to_string(index + 1) + ".mp4");
    const double duration = r2(draws.uniform(8, 60));
    member(json, "duration", duration);
    double start = 0;
    double end = duration;
    if (draws.chance(0.4)) {
        start = r2(draws.uniform(0.5, 2.0));
        end = r2(duration - draws.uniform(0.5, 2.5));
        member(json, "start", start);
        member(json, "end", end);
    }
    json.Key("shots");
    putNumbers(json, shotsOf(draws, start, end));
    Ranges exclusions;
    if (end - start > 15 && draws.chance(0.3)) {
        const double a = r2(draws.uniform(start + 3, end - 6));
        exclusions.emplace_back(a, r2(a + draws.uniform(1.0, 3.0)));
        putRanges(json, "exclusions", exclusions);
    }
    const Ranges usable = usableOf(draws, start, end, exclusions);
    putRanges(json, "usable", usable);
    const Ranges highlights = highlightsOf(draws, usable);
    if (!highlights.empty())
        putRanges(json, "highlights", highlights);
    json.Key("ownSound");
    json.Bool(draws.chance(0.75));
    putSlices(json, draws, duration);
    json.EndObject();
}

// Pictures take turns: plain, with the user's key rectangles, turned, moving
// around a region; every thirteenth is excluded.
void putPicture(ProjectWriter& json, int index, const std::string& file)
{
    json.StartObject();
    member(json, "type", "picture");
    member(json, "path", file);
    switch (index % 4) {
    case 1:
        json.Key("motion");
        json.StartObject();
        member(json, "mode", 3);
        json.Key("keyRects");
        json.StartArray();
        putNumbers(json, {0.0, 0.0, 1.0, 0.75});
        putNumbers(json, {0.15, 0.3, 0.85, 0.9});
        json.EndArray();
        json.EndObject();
        break;
    case 2:
        member(json, "rotation", 90);
        break;
    case 3:
        json.Key("motion");
        json.StartObject();
        member(json, "mode", 0);
        json.Key("region");
        putNumbers(json, {0.55, 0.1, 0.95, 0.5});
        json.EndObject();
        break;
    }
    if (index % 13 == 12) {
        json.Key("excluded");
        json.Bool(true);
    }
    json.EndObject();
}

std::string pictureName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.png", index + 1);
    return name;
}

// A small landscape or portrait gradient, its colour from its index, as the
// bytes of a PNG file.
std::string pictureBytes(int index)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = index % 3 == 1 ? 24 : 32;
    image.height = index % 3 == 1 ? 32 : 24;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    for (png_uint_32 y = 0; y < image.height; ++y) {
        for (png_uint_32 x = 0; x < image.width; ++x) {
            png_byte* pixel = &pixels[(y * image.width + x) * 3];
            pixel[0] = static_cast<png_byte>(index * 37 + x * 6);
            pixel[1] = static_cast<png_byte>(index * 91 + y * 6);
            pixel[2] = static_cast<png_byte>(index * 53 + 120);
        }
    }
    std::string bytes(PNG_IMAGE_PNG_SIZE_MAX(image), '\0');
    png_alloc_size_t size = bytes.size();
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw ProjectError(pictureName(index) + ": cannot be encoded: " + image.message);
    bytes.resize(size);
    return bytes;
}

// Written as every output is, so that a stop or a failure leaves the picture
// before whole; flushed to the disk with the others, as a flush each would
// take the most of the run.
void writePicture(const fs::path& path, int index)
{
    std::string problem;
    if (!writeWholeFile(path.string(), pictureBytes(index), problem, Flush::Together))
        throw ProjectError("cannot write " + problem);
}

struct SectionKind {
    const char* name;
    int tag;
    double loudness;
};

// Intro, verses and choruses in turn with a bridge now and then, outro.
SectionKind sectionKind(size_t index, size_t count, Draws& draws)
{
    if (index == 0)
        return {"Intro", 1, 0.25};
    if (index + 1 == count)
        return {"Outro", 5, 0.2};
    if (index % 2 == 1)
        return {"Verse", 2, 0.5};
    return draws.chance(0.2) ? SectionKind{"Bridge", 4, 0.4} : SectionKind{"Chorus", 3, 0.85};
}

// Section bounds of 15 to 35 seconds; a short rest joins the last section.
std::vector<double> sectionBounds(Draws& draws, double length)
{
    std::vector<double> bounds{0};
    for (double t = r2(draws.uniform(15, 35)); t < length - 8; t = r2(t + draws.uniform(15, 35)))
        bounds.push_back(t);
    bounds.push_back(length);
    return bounds;
}

void putSection(ProjectWriter& json, const SectionKind& kind, double start, double end, Draws& draws)
{
    const int peak = static_cast<int>(32767 * (0.45 + 0.5 * kind.loudness));
    const double fadeIn = r2(std::min(1.0, (end - start) / 4));
    const double fadeOut = r2(std::min(2.0, (end - start) / 4));
    json.StartObject();
    member(json, "name", kind.name);
    member(json, "tag", kind.tag);
    json.Key("levels");
    json.StartArray();
    json.Int(-peak + draws.below(400));
    json.Int(peak - draws.below(400));
    json.EndArray();
    json.Key("times");
    putNumbers(json, {start, start, r2(start + fadeIn), r2(end - fadeOut), end, end});
    json.EndObject();
}

// Series of [time, value] samples every `step` seconds from 0 to the length.
template <class Value>
void putSeries(ProjectWriter& json, const char* name, double length, double step, Value value)
{
    json.Key(name);
    json.StartArray();
    for (int i = 0; i * step <= length; ++i)
        putNumbers(json, {r2(i * step), r2(value(i, i * step))});
    json.EndArray();
}

void putMusic(ProjectWriter& json, Draws& draws, double length)
{
    json.StartObject();
    json.Key("sources");
    json.StartArray();
    json.String("music/generated.mp3");
    json.EndArray();
    member(json, "length", length);
    const std::vector<double> bounds = sectionBounds(draws, length);
    std::vector<double> loudness;
    json.Key("sections");
    json.StartArray();
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const SectionKind kind = sectionKind(i, bounds.size() - 1, draws);
        putSection(json, kind, bounds[i], bounds[i + 1], draws);
        loudness.push_back(kind.loudness);
    }
    json.EndArray();
    const auto loudnessAt = [&](double t) {
        const size_t section = std::upper_bound(bounds.begin(), bounds.end(), t) - bounds.begin();
        return loudness[std::min(std::max<size_t>(section, 1), loudness.size()) - 1];
    };
    const double fadeStart = std::max(0.0, length - 10);
    putSeries(json, "intensity", length, 2.0, [&](int, double t) {
        const double fade = t < fadeStart ? 1.0 : (length - t) / (length - fadeStart);
        const double level = loudnessAt(t) * fade + draws.uniform(-0.04, 0.04);
        return std::clamp(level, 0.0, 1.0);
    });
    putSeries(json, "tempo", length, 10.0, [&](int, double) { return 118 + draws.uniform(-1.5, 1.5); });
    putSeries(json, "cutCandidates", length, 0.5,
              [&](int i, double) { return i % 4 == 0 ? draws.uniform(0.6, 1.0) : draws.uniform(0.0, 0.5); });
    json.EndObject();
}

void putPreferences(ProjectWriter& json, const ProjectSize& size)
{
    json.StartObject();
    member(json, "flags", size.musicSeconds > 0 ? "0x41" : "0x40");
    member(json, "userLength", 0);
    member(json, "shuffle", 0);
    json.Key("seed");
    json.Uint(size.seed);
    json.EndObject();
}

// A member that is an object of whole numbers.
void putCounts(ProjectWriter& json, const char* name, std::initializer_list<std::pair<const char*, int>> counts)
{
    json.Key(name);
    json.StartObject();
    for (const auto& [key, count] : counts)
        member(json, key, count);
    json.EndObject();
}

void putOutput(ProjectWriter& json)
{
    json.StartObject();
    putCounts(json, "video", {{"width", 720}, {"height", 576}, {"frameRate", 25}});
    putCounts(json, "audio", {{"sampleRate", 44100}, {"channel", 2}, {"sampleSize", 16}});
    json.EndObject();
}

// The project's text, a piece at a time, into the file; refused as soon as
// it passes what the host reads.
class ProjectText {
public:
    explicit ProjectText(OutputFile& file) : file_(file), json_(buffer_) {}

    // Writes what `put` gives a JSON writer, after `lead`.
    template <class Put>
    void piece(const std::string& lead, Put put)
    {
        buffer_.Clear();
        json_.Reset(buffer_);
        put(json_);
        append(lead);
        append(std::string_view(buffer_.GetString(), buffer_.GetSize()));
    }

    void append(std::string_view text)
    {
        written_ += text.size();
        if (written_ > kMaxProjectBytes)
            throw ProjectError("a project of that size would take more than " + std::to_string(kMaxProjectBytes) +
                               " bytes; the host reads at most " + std::to_string(kMaxProjectBytes));
        if (!file_.write(text))
            throw ProjectError("cannot write " + file_.problem());
    }

private:
    OutputFile& file_;
    rapidjson::StringBuffer buffer_;
    ProjectWriter json_;
    size_t written_ = 0;
};

// Pictures spread evenly between the videos, in the user's order; one medium
// a line, so that a person can read the file.
void writeMedia(ProjectText& text, Draws& draws, const ProjectSize& size, const std::string& pictureFolder)
{
    text.append("{\n  \"media\": [");
    const int total = size.videos + size.pictures;
    int pictures = 0;
    for (int i = 0; i < total; ++i) {
        const char* lead = i ? ",\n    " : "\n    ";
        const bool picture = static_cast<int64_t>(i + 1) * size.pictures / total > pictures;
        if (picture) {
            text.piece(lead, [&](ProjectWriter& json) {
                putPicture(json, pictures, pictureFolder + "/" + pictureName(pictures));
            });
            ++pictures;
        } else {
            text.piece(lead, [&](ProjectWriter& json) { putVideo(json, draws, i - pictures); });
        }
    }
    text.append(total == 0 ? "]" : "\n  ]");
}

void checkSize(const ProjectSize& size)
{
    if (size.videos < 0 || size.pictures < 0 ||
        static_cast<size_t>(size.videos) + static_cast<size_t>(size.pictures) > kMaxListEntries)
        throw ProjectError("the numbers of videos and pictures must be 0 or more, at most " +
                           std::to_string(kMaxListEntries) + " together");
    if (!(size.musicSeconds == 0 || (size.musicSeconds >= 1 && size.musicSeconds <= kMaxMusicSeconds)))
        throw ProjectError("the music's length must be 0 (no music) or 1 to 1000000 seconds");
}

// What a project of the size takes, from the averages of the drawn values:
// a size the estimate puts beyond the host's limit is refused before any of
// it is made; one that passes the limit only as it is written is refused then.
void checkEstimate(const ProjectSize& size)
{
    const double estimate = kFixedBytes + size.videos * kVideoBytes + size.pictures * kPictureBytes +
                            size.musicSeconds * kMusicBytesPerSecond;
    if (estimate > kMaxProjectBytes)
        throw ProjectError("a project of that size would take about " + std::to_string(std::llround(estimate)) +
                           " bytes; the host reads at most " + std::to_string(kMaxProjectBytes));
}

} // namespace

void generateProject(const ProjectSize& size, const std::string& path)
{
    checkSize(size);
    checkEstimate(size);
    Draws draws(size.seed);
    OutputFile out(path);
    if (out.failed())
        throw ProjectError("cannot write " + out.problem());
    // A link at the path is written through, and the pictures go beside the
    // name given, where the project read by that name finds them.
    const fs::path file(path);
    const std::string pictureFolder = file.stem().string() + "-pictures";
    ProjectText text(out);
    writeMedia(text, draws, size, pictureFolder);
    if (size.musicSeconds > 0)
        text.piece(",\n  \"music\": ", [&](ProjectWriter& json) { putMusic(json, draws, r2(size.musicSeconds)); });
    text.piece(",\n  \"preferences\": ", [&](ProjectWriter& json) { putPreferences(json, size); });
    text.piece(",\n  \"output\": ", [&](ProjectWriter& json) { putOutput(json); });
    text.append("\n}\n");

    const fs::path folder = file.parent_path() / pictureFolder;
    std::error_code error;
    if (size.pictures > 0 && !fs::create_directories(folder, error) && error)
        throw ProjectError(folder.string() + ": cannot be made: " + error.message());
    for (int i = 0; i < size.pictures; ++i)
        writePicture(folder / pictureName(i), i);
    std::string problem;
    if (size.pictures > 0 && !flushFileSystem(folder.string(), problem))
        throw ProjectError("cannot write " + problem);
    // Last, so that the project in place always names whole pictures.
    if (!out.commit())
        throw ProjectError("cannot write " + out.problem());
}
