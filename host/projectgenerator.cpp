#include "host/projectgenerator.h"

#include "host/projectreader.h"

#include <nlohmann/json.hpp>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr double kMaxMusicSeconds = 1e6;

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

Json range(double start, double end)
{
    return Json::array({r2(start), r2(end)});
}

// Shot boundaries every 2.5 to 8 seconds, none in the last 1.5.
Json shotsOf(Draws& draws, double start, double end)
{
    Json shots = Json::array();
    for (double t = start + draws.uniform(2.5, 8.0); t < end - 1.5; t += draws.uniform(2.5, 8.0))
        shots.push_back(r2(t));
    return shots;
}

// The analysis drops a little shaky footage at both ends of every piece
// between the exclusions.
Json usableOf(Draws& draws, double start, double end, const std::vector<std::pair<double, double>>& exclusions)
{
    Json usable = Json::array();
    double pieceStart = start;
    std::vector<std::pair<double, double>> bounds = exclusions;
    bounds.emplace_back(end, end);
    for (const auto& [excludedStart, excludedEnd] : bounds) {
        const double s = r2(pieceStart + draws.uniform(0.2, 0.8));
        const double e = r2(excludedStart - draws.uniform(0.2, 0.8));
        if (e - s > 1.0)
            usable.push_back(range(s, e));
        pieceStart = excludedEnd;
    }
    return usable;
}

Json highlightsOf(Draws& draws, const Json& usable)
{
    Json highlights = Json::array();
    const int count = draws.below(3);
    for (int i = 0; i < count && !usable.empty(); ++i) {
        const Json& piece = usable[static_cast<size_t>(draws.below(static_cast<int>(usable.size())))];
        const double s = piece[0].get<double>();
        const double e = piece[1].get<double>();
        if (e - s > 4) {
            const double a = draws.uniform(s, e - 3);
            highlights.push_back(range(a, a + draws.uniform(1.0, 2.5)));
        }
    }
    std::sort(highlights.begin(), highlights.end());
    return highlights;
}

// One slice every two seconds of the whole file.
Json slicesOf(Draws& draws, double duration)
{
    Json slices = Json::array();
    for (double t = 0; t < duration - 0.01;) {
        const double end = std::min(duration, r2(t + 2.0));
        Json features = Json::array();
        for (int i = 0; i < 5; ++i)
            features.push_back(r2(draws.uniform(0, 1)));
        Json signature = Json::array();
        for (int i = 0; i < 8; ++i)
            signature.push_back(draws.below(4096));
        slices.push_back(Json{{"start", r2(t)}, {"end", end}, {"features", features}, {"signature", signature}});
        t = end;
    }
    return slices;
}

Json videoOf(Draws& draws, int index)
{
    const double duration = r2(draws.uniform(8, 60));
    Json video{{"type", "video"}, {"path", "clips/clip-" + std::to_string(index + 1) + ".mp4"}, {"duration", duration}};
    double start = 0;
    double end = duration;
    if (draws.chance(0.4)) {
        start = r2(draws.uniform(0.5, 2.0));
        end = r2(duration - draws.uniform(0.5, 2.5));
        video["start"] = start;
        video["end"] = end;
    }
    video["shots"] = shotsOf(draws, start, end);
    std::vector<std::pair<double, double>> exclusions;
    if (end - start > 15 && draws.chance(0.3)) {
        const double a = r2(draws.uniform(start + 3, end - 6));
        exclusions.emplace_back(a, r2(a + draws.uniform(1.0, 3.0)));
        video["exclusions"] = Json::array({range(exclusions[0].first, exclusions[0].second)});
    }
    video["usable"] = usableOf(draws, start, end, exclusions);
    Json highlights = highlightsOf(draws, video["usable"]);
    if (!highlights.empty())
        video["highlights"] = highlights;
    video["ownSound"] = draws.chance(0.75);
    video["slices"] = slicesOf(draws, duration);
    return video;
}

// Pictures take turns: plain, with the user's key rectangles, turned, moving
// around a region; every thirteenth is excluded.
Json pictureOf(int index, const std::string& file)
{
    Json picture{{"type", "picture"}, {"path", file}};
    switch (index % 4) {
    case 1:
        picture["motion"] = Json{{"mode", 3}, {"keyRects", Json::array({Json::array({0.0, 0.0, 1.0, 0.75}),
                                                                         Json::array({0.15, 0.3, 0.85, 0.9})})}};
        break;
    case 2:
        picture["rotation"] = 90;
        break;
    case 3:
        picture["motion"] = Json{{"mode", 0}, {"region", Json::array({0.55, 0.1, 0.95, 0.5})}};
        break;
    }
    if (index % 13 == 12)
        picture["excluded"] = true;
    return picture;
}

std::string pictureName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "picture-%04d.png", index + 1);
    return name;
}

// A small landscape or portrait gradient, its colour from its index.
void writePicture(const fs::path& path, int index)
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
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        throw ProjectError(path.string() + ": cannot be written: " + image.message);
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

Json sectionOf(const SectionKind& kind, double start, double end, Draws& draws)
{
    const int peak = static_cast<int>(32767 * (0.45 + 0.5 * kind.loudness));
    const double fadeIn = r2(std::min(1.0, (end - start) / 4));
    const double fadeOut = r2(std::min(2.0, (end - start) / 4));
    return Json{{"name", kind.name},
                {"tag", kind.tag},
                {"levels", Json::array({-peak + draws.below(400), peak - draws.below(400)})},
                {"times", Json::array({start, start, r2(start + fadeIn), r2(end - fadeOut), end, end})}};
}

// Series of [time, value] samples every `step` seconds from 0 to the length.
template <class Value>
Json seriesOf(double length, double step, Value value)
{
    Json series = Json::array();
    for (int i = 0; i * step <= length; ++i)
        series.push_back(Json::array({r2(i * step), r2(value(i, i * step))}));
    return series;
}

Json musicOf(Draws& draws, double length)
{
    const std::vector<double> bounds = sectionBounds(draws, length);
    Json sections = Json::array();
    std::vector<double> loudness;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const SectionKind kind = sectionKind(i, bounds.size() - 1, draws);
        sections.push_back(sectionOf(kind, bounds[i], bounds[i + 1], draws));
        loudness.push_back(kind.loudness);
    }
    const auto loudnessAt = [&](double t) {
        const size_t section = std::upper_bound(bounds.begin(), bounds.end(), t) - bounds.begin();
        return loudness[std::min(std::max<size_t>(section, 1), loudness.size()) - 1];
    };
    const double fadeStart = std::max(0.0, length - 10);
    return Json{
        {"sources", Json::array({"music/generated.mp3"})},
        {"length", length},
        {"sections", sections},
        {"intensity", seriesOf(length, 2.0,
                               [&](int, double t) {
                                   const double fade = t < fadeStart ? 1.0 : (length - t) / (length - fadeStart);
                                   const double level = loudnessAt(t) * fade + draws.uniform(-0.04, 0.04);
                                   return std::clamp(level, 0.0, 1.0);
                               })},
        {"tempo", seriesOf(length, 10.0, [&](int, double) { return 118 + draws.uniform(-1.5, 1.5); })},
        {"cutCandidates", seriesOf(length, 0.5, [&](int i, double) {
             return i % 4 == 0 ? draws.uniform(0.6, 1.0) : draws.uniform(0.0, 0.5);
         })}};
}

// Pictures spread evenly between the videos, in the user's order.
Json mediaOf(Draws& draws, const ProjectSize& size, const std::string& pictureFolder)
{
    Json media = Json::array();
    const int total = size.videos + size.pictures;
    int pictures = 0;
    for (int i = 0; i < total; ++i) {
        const bool picture = static_cast<int64_t>(i + 1) * size.pictures / total > pictures;
        if (picture) {
            media.push_back(pictureOf(pictures, pictureFolder + "/" + pictureName(pictures)));
            ++pictures;
        } else {
            media.push_back(videoOf(draws, i - pictures));
        }
    }
    return media;
}

// One medium a line, so that a person can read the file.
std::string projectText(const Json& project)
{
    std::string text = "{\n  \"media\": [";
    const Json& media = project["media"];
    for (size_t i = 0; i < media.size(); ++i)
        text += (i ? ",\n    " : "\n    ") + media[i].dump();
    text += media.empty() ? "]" : "\n  ]";
    for (const auto& [name, value] : project.items())
        if (name != "media")
            text += ",\n  \"" + name + "\": " + value.dump();
    return text + "\n}\n";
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

} // namespace

void generateProject(const ProjectSize& size, const std::string& path)
{
    checkSize(size);
    Draws draws(size.seed);
    const fs::path file(path);
    const std::string pictureFolder = file.stem().string() + "-pictures";
    Json project{{"media", mediaOf(draws, size, pictureFolder)}};
    if (size.musicSeconds > 0)
        project["music"] = musicOf(draws, r2(size.musicSeconds));
    project["preferences"] = {
        {"flags", size.musicSeconds > 0 ? "0x41" : "0x40"}, {"userLength", 0}, {"shuffle", 0}, {"seed", size.seed}};
    project["output"] = {{"video", {{"width", 720}, {"height", 576}, {"frameRate", 25}}},
                         {"audio", {{"sampleRate", 44100}, {"channel", 2}, {"sampleSize", 16}}}};

    const std::string text = projectText(project);
    if (text.size() > kMaxProjectBytes)
        throw ProjectError("a project of that size would take " + std::to_string(text.size()) +
                           " bytes; the host reads at most " + std::to_string(kMaxProjectBytes));
    const fs::path folder = file.parent_path() / pictureFolder;
    std::error_code error;
    if (size.pictures > 0 && !fs::create_directories(folder, error) && error)
        throw ProjectError(folder.string() + ": cannot be made: " + error.message());
    for (int i = 0; i < size.pictures; ++i)
        writePicture(folder / pictureName(i), i);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush())
        throw ProjectError(path + ": cannot be written");
}
