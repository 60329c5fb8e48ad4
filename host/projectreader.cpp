#include "host/projectreader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr double kMaxSeconds = 1e6;
constexpr size_t kMaxTextBytes = 4096;

// Text from the document or the parser, safe to print: printable ASCII only.
std::string printable(const std::string& text, size_t limit = 60)
{
    std::string out;
    for (char c : text.substr(0, limit))
        out += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (text.size() > limit)
        out += "...";
    return out;
}

std::string formatNumber(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// One value of the document with its place, for messages.
class Field {
public:
    Field(const json& value, std::string path, const std::string& file)
        : value_(value), path_(std::move(path)), file_(file)
    {
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw ProjectError(file_ + ": " + (path_.empty() ? "top level" : path_) + ": " + what);
    }

    // An object holding no members but the allowed ones.
    void expectObject(std::initializer_list<const char*> allowed) const
    {
        if (!value_.is_object())
            fail("must be an object, not " + kind());
        for (const auto& item : value_.items())
            if (std::find_if(allowed.begin(), allowed.end(), [&](const char* name) { return item.key() == name; }) ==
                allowed.end())
                Field(item.value(), child(printable(item.key())), file_).fail("unknown field");
    }

    bool has(const char* name) const { return value_.contains(name); }

    Field member(const char* name) const
    {
        if (!has(name))
            Field(value_, child(name), file_).fail("is required");
        return Field(value_.at(name), child(name), file_);
    }

    std::optional<Field> optional(const char* name) const
    {
        if (!has(name))
            return std::nullopt;
        return member(name);
    }

    size_t expectArray(size_t minEntries = 0, size_t maxEntries = kMaxListEntries) const
    {
        if (!value_.is_array())
            fail("must be a list, not " + kind());
        if (value_.size() < minEntries)
            fail("needs at least " + std::to_string(minEntries) + (minEntries == 1 ? " entry" : " entries"));
        if (value_.size() > maxEntries)
            fail("has more than " + std::to_string(maxEntries) + " entries");
        return value_.size();
    }

    Field element(size_t index) const
    {
        return Field(value_.at(index), path_ + "[" + std::to_string(index) + "]", file_);
    }

    double number(double min, double max) const
    {
        if (!value_.is_number())
            fail("must be a number, not " + kind());
        double number = value_.get<double>();
        if (!std::isfinite(number) || number < min || number > max)
            fail(formatNumber(number) + " is outside " + formatNumber(min) + " to " + formatNumber(max));
        return number;
    }

    float seconds() const { return static_cast<float>(number(0, kMaxSeconds)); }

    int64_t integer(int64_t min, int64_t max) const
    {
        if (!value_.is_number_integer())
            fail("must be a whole number, not " + kind());
        bool inRange = value_.is_number_unsigned() ? value_.get<uint64_t>() <= static_cast<uint64_t>(max)
                                                   : value_.get<int64_t>() >= min && value_.get<int64_t>() <= max;
        if (!inRange)
            fail(printable(value_.dump()) + " is outside " + std::to_string(min) + " to " + std::to_string(max));
        return value_.get<int64_t>();
    }

    bool boolean() const
    {
        if (!value_.is_boolean())
            fail("must be true or false, not " + kind());
        return value_.get<bool>();
    }

    std::string text() const
    {
        if (!value_.is_string())
            fail("must be a text, not " + kind());
        const std::string& text = value_.get_ref<const std::string&>();
        if (text.size() > kMaxTextBytes)
            fail("is longer than " + std::to_string(kMaxTextBytes) + " bytes");
        if (text.find('\0') != std::string::npos)
            fail("contains a NUL character");
        return text;
    }

    const json& value() const { return value_; }

private:
    std::string child(const std::string& name) const { return path_.empty() ? name : path_ + "." + name; }

    std::string kind() const
    {
        if (value_.is_number())
            return "a number";
        if (value_.is_string())
            return "a text";
        if (value_.is_array())
            return "a list";
        if (value_.is_object())
            return "an object";
        if (value_.is_boolean())
            return "true or false";
        return "null";
    }

    const json& value_;
    std::string path_;
    const std::string& file_;
};

template <class T, class Read>
std::vector<T> readList(const Field& field, Read read, size_t minEntries = 0)
{
    size_t count = field.expectArray(minEntries);
    std::vector<T> list;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        list.push_back(read(field.element(i)));
    return list;
}

std::string readPath(const Field& field, const fs::path& folder)
{
    std::string text = field.text();
    if (text.empty())
        field.fail("is empty");
    fs::path path(text);
    return (path.is_absolute() ? path : folder / path).lexically_normal().string();
}

// Two numbers in seconds; the second not before the first and both inside
// [from, to].
TimeSpan readRange(const Field& field, float from, float to)
{
    field.expectArray(2, 2);
    TimeSpan range{field.element(0).seconds(), field.element(1).seconds()};
    if (!(range.end > range.start))
        field.fail("end " + formatNumber(range.end) + " is not after start " + formatNumber(range.start));
    if (range.start < from || range.end > to)
        field.fail("lies outside " + formatNumber(from) + " to " + formatNumber(to));
    return range;
}

std::vector<TimeSpan> readRanges(const Field& field, float from, float to)
{
    return readList<TimeSpan>(field, [&](const Field& f) { return readRange(f, from, to); });
}

bool overlaps(const TimeSpan& a, const TimeSpan& b)
{
    return a.start < b.end && b.start < a.end;
}

// The placed stretch without the exclusions, in order.
std::vector<TimeSpan> complement(float start, float end, std::vector<TimeSpan> exclusions)
{
    std::sort(exclusions.begin(), exclusions.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    std::vector<TimeSpan> pieces;
    float reached = start;
    for (const TimeSpan& exclusion : exclusions) {
        if (exclusion.start > reached)
            pieces.push_back({reached, exclusion.start});
        reached = std::max(reached, exclusion.end);
    }
    if (end > reached)
        pieces.push_back({reached, end});
    return pieces;
}

std::vector<TimeSpan> readUsable(const Field& field, const Medium& medium)
{
    std::vector<TimeSpan> usable = readRanges(field, medium.start, medium.end);
    for (size_t i = 0; i < usable.size(); ++i) {
        if (i > 0 && usable[i].start < usable[i - 1].end)
            field.element(i).fail("starts before the range before it ends");
        for (const TimeSpan& exclusion : medium.exclusions)
            if (overlaps(usable[i], exclusion))
                field.element(i).fail("overlaps an exclusion");
    }
    return usable;
}

std::vector<float> readShots(const Field& field, const Medium& medium)
{
    std::vector<float> shots = readList<float>(field, [](const Field& f) { return f.seconds(); });
    for (size_t i = 0; i < shots.size(); ++i) {
        if (!(shots[i] > medium.start && shots[i] < medium.end))
            field.element(i).fail("lies outside " + formatNumber(medium.start) + " to " + formatNumber(medium.end));
        if (i > 0 && !(shots[i] > shots[i - 1]))
            field.element(i).fail("is not after the boundary before it");
    }
    return shots;
}

std::vector<float> readFloats(const Field& field)
{
    return readList<float>(field, [](const Field& f) { return static_cast<float>(f.number(-1e6, 1e6)); });
}

SliceData readSlice(const Field& field, float duration)
{
    field.expectObject({"start", "end", "features", "signature", "featureLists"});
    TimeSpan range{field.member("start").seconds(), field.member("end").seconds()};
    if (!(range.end > range.start))
        field.member("end").fail("is not after start " + formatNumber(range.start));
    if (range.end > duration)
        field.member("end").fail("lies after the end of the medium at " + formatNumber(duration));
    SliceData slice;
    slice.start = range.start;
    slice.end = range.end;
    if (auto features = field.optional("features"))
        slice.features = readFloats(*features);
    if (auto signature = field.optional("signature"))
        slice.signature = readList<uint16_t>(
            *signature, [](const Field& f) { return static_cast<uint16_t>(f.integer(0, UINT16_MAX)); });
    if (auto lists = field.optional("featureLists"))
        slice.featureLists = readList<std::vector<float>>(*lists, readFloats);
    return slice;
}

void readVideo(const Field& field, Medium& medium)
{
    field.expectObject({"type", "path", "id", "duration", "start", "end", "usable", "shots", "highlights",
                        "exclusions", "ownSound", "slices"});
    medium.duration = field.member("duration").seconds();
    if (!(medium.duration > 0))
        field.member("duration").fail("must be above 0");
    medium.start = field.has("start") ? field.member("start").seconds() : 0.0f;
    medium.end = field.has("end") ? field.member("end").seconds() : medium.duration;
    if (medium.end > medium.duration)
        field.member("end").fail("lies after the duration " + formatNumber(medium.duration));
    if (!(medium.end > medium.start))
        field.member(field.has("end") ? "end" : "start").fail("the end is not after the start");
    if (auto exclusions = field.optional("exclusions"))
        medium.exclusions = readRanges(*exclusions, medium.start, medium.end);
    medium.usable = field.has("usable") ? readUsable(field.member("usable"), medium)
                                        : complement(medium.start, medium.end, medium.exclusions);
    if (auto shots = field.optional("shots"))
        medium.shots = readShots(*shots, medium);
    if (auto highlights = field.optional("highlights"))
        medium.highlights = readRanges(*highlights, medium.start, medium.end);
    if (auto ownSound = field.optional("ownSound"))
        medium.ownSound = ownSound->boolean();
    medium.slices =
        readList<SliceData>(field.member("slices"), [&](const Field& f) { return readSlice(f, medium.duration); }, 1);
}

KeyRect readKeyRect(const Field& field)
{
    field.expectArray(4, 4);
    KeyRect rect{};
    float* edges[] = {&rect.left, &rect.top, &rect.right, &rect.bottom};
    for (size_t i = 0; i < 4; ++i)
        *edges[i] = static_cast<float>(field.element(i).number(0, 1));
    if (!(rect.right > rect.left) || !(rect.bottom > rect.top))
        field.fail("has no width or no height");
    return rect;
}

void checkPictureFile(const Field& field, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in || !fs::is_regular_file(file))
        field.fail("picture file not found: " + file);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool isPng = in.gcount() == 8 && std::equal(head, head + 8, png);
    bool isJpeg = in.gcount() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    if (!isPng && !isJpeg)
        field.fail("not a PNG or JPEG file: " + file);
}

void readMotion(const Field& field, Medium& medium)
{
    field.expectObject({"mode", "keyRects", "region"});
    if (auto mode = field.optional("mode"))
        medium.motionMode = static_cast<LONG>(mode->integer(INT32_MIN, INT32_MAX));
    if (auto keyRects = field.optional("keyRects"))
        medium.keyRects = readList<KeyRect>(*keyRects, readKeyRect);
    if (auto region = field.optional("region"))
        medium.region = readKeyRect(*region);
    if (medium.motionMode == 3 && medium.keyRects.size() < 2)
        field.fail("mode 3 needs at least two keyRects");
}

void readPicture(const Field& field, Medium& medium)
{
    field.expectObject({"type", "path", "id", "rotation", "excluded", "motion"});
    checkPictureFile(field.member("path"), medium.file);
    if (auto rotation = field.optional("rotation"))
        medium.rotation = rotation->number(-3600, 3600);
    if (auto excluded = field.optional("excluded"); excluded && excluded->boolean())
        medium.exclusions.push_back({0, 0});
    if (auto motion = field.optional("motion"))
        readMotion(*motion, medium);
}

Medium readMedium(const Field& field, size_t index, const fs::path& folder)
{
    if (!field.value().is_object())
        field.fail("must be an object");
    Medium medium;
    std::string type = field.member("type").text();
    if (type != "video" && type != "picture")
        field.member("type").fail("must be \"video\" or \"picture\", not \"" + printable(type) + "\"");
    medium.type = type == "video" ? MediumType::Video : MediumType::Picture;
    medium.path = field.member("path").text();
    medium.file = readPath(field.member("path"), folder);
    medium.id = field.has("id") ? static_cast<LONG>(field.member("id").integer(0, INT32_MAX))
                                : static_cast<LONG>(index + 1);
    if (medium.isVideo())
        readVideo(field, medium);
    else
        readPicture(field, medium);
    return medium;
}

std::vector<Medium> readMedia(const Field& field, const fs::path& folder)
{
    size_t count = field.expectArray();
    std::vector<Medium> media;
    std::map<LONG, size_t> owners;
    for (size_t i = 0; i < count; ++i) {
        media.push_back(readMedium(field.element(i), i, folder));
        auto [owner, fresh] = owners.emplace(media.back().id, i);
        if (!fresh)
            field.element(i).fail("id " + std::to_string(media.back().id) + " is also the id of media[" +
                                  std::to_string(owner->second) + "]");
    }
    return media;
}

std::vector<Sample> readSeries(const Field& field)
{
    std::vector<Sample> samples = readList<Sample>(field, [](const Field& f) {
        f.expectArray(2, 2);
        return Sample{f.element(0).seconds(), static_cast<float>(f.element(1).number(-1e6, 1e6))};
    });
    for (size_t i = 1; i < samples.size(); ++i)
        if (samples[i].time < samples[i - 1].time)
            field.element(i).fail("lies before the sample before it");
    return samples;
}

// A number t stands for the pair (t, t): the music plays from its start on the
// production's time line.
TimePair readTimePair(const Field& field)
{
    if (field.value().is_number()) {
        float time = field.seconds();
        return {time, time};
    }
    field.expectArray(2, 2);
    return {field.element(0).seconds(), field.element(1).seconds()};
}

MusicSection readSection(const Field& field, float musicLength)
{
    field.expectObject({"name", "tag", "levels", "times"});
    MusicSection section;
    if (auto name = field.optional("name"))
        section.name = name->text();
    if (auto tag = field.optional("tag"))
        section.tag = static_cast<LONG>(tag->integer(INT32_MIN, INT32_MAX));
    if (auto levels = field.optional("levels")) {
        levels->expectArray(2, 2);
        section.low = static_cast<int16_t>(levels->element(0).integer(INT16_MIN, INT16_MAX));
        section.high = static_cast<int16_t>(levels->element(1).integer(INT16_MIN, INT16_MAX));
        if (section.low > section.high)
            levels->fail("the lowest level is above the highest");
    }
    Field times = field.member("times");
    times.expectArray(6, 6);
    for (size_t i = 0; i < 6; ++i) {
        section.times[i] = readTimePair(times.element(i));
        if (section.times[i].first > musicLength)
            times.element(i).fail("lies after the end of the music at " + formatNumber(musicLength));
        if (i > 0 && (section.times[i].first < section.times[i - 1].first ||
                      section.times[i].second < section.times[i - 1].second))
            times.element(i).fail("lies before the time before it");
    }
    return section;
}

Music readMusic(const Field& field, const fs::path& folder)
{
    field.expectObject({"sources", "length", "sections", "intensity", "tempo", "cutCandidates", "events"});
    Music music;
    music.sources = readList<std::string>(field.member("sources"), [&](const Field& f) { return readPath(f, folder); }, 1);
    music.length = field.member("length").seconds();
    if (!(music.length > 0))
        field.member("length").fail("must be above 0");
    if (auto sections = field.optional("sections"))
        music.sections = readList<MusicSection>(*sections, [&](const Field& f) { return readSection(f, music.length); });
    std::pair<const char*, std::vector<Sample>*> series[] = {
        {"intensity", &music.intensity}, {"tempo", &music.tempo}, {"cutCandidates", &music.cutCandidates},
        {"events", &music.events}};
    for (auto& [name, samples] : series)
        if (auto list = field.optional(name))
            *samples = readSeries(*list);
    return music;
}

// A whole number or its "0x" hexadecimal text.
UINT readFlags(const Field& field)
{
    if (!field.value().is_string())
        return static_cast<UINT>(field.integer(0, UINT32_MAX));
    std::string text = field.text();
    bool hex = text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
               text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    if (!hex)
        field.fail("must be a whole number or hexadecimal text such as \"0x401\", not \"" + printable(text) + "\"");
    return static_cast<UINT>(std::stoul(text.substr(2), nullptr, 16));
}

Preferences readPreferences(const Field& field)
{
    field.expectObject({"flags", "userLength", "shuffle", "seed"});
    Preferences preferences;
    if (auto flags = field.optional("flags"))
        preferences.flags = readFlags(*flags);
    if (auto userLength = field.optional("userLength"))
        preferences.userLength = userLength->seconds();
    if (auto shuffle = field.optional("shuffle"))
        preferences.shuffle = shuffle->number(-1e6, 1e6);
    if (auto seed = field.optional("seed"))
        preferences.seed = static_cast<UINT>(seed->integer(0, UINT32_MAX));
    return preferences;
}

KX_VIDEO_FORMAT readVideoFormat(const Field& field)
{
    field.expectObject({"bitRate", "frameRate", "pixelDepth", "width", "height", "keyFrame", "quality", "asfProfile",
                        "compression"});
    KX_VIDEO_FORMAT format = defaultVideoFormat();
    std::pair<const char*, ULONG*> counts[] = {{"bitRate", &format.bitRate},
                                               {"pixelDepth", &format.pixelDepth},
                                               {"width", &format.width},
                                               {"height", &format.height},
                                               {"asfProfile", &format.asfProfile}};
    for (auto& [name, value] : counts)
        if (auto f = field.optional(name))
            *value = static_cast<ULONG>(f->integer(0, UINT32_MAX));
    if (auto f = field.optional("frameRate"))
        format.frameRate = static_cast<float>(f->number(0, 1000));
    if (auto f = field.optional("keyFrame"))
        format.keyFrame = static_cast<INT>(f->integer(INT32_MIN, INT32_MAX));
    if (auto f = field.optional("quality"))
        format.quality = static_cast<float>(f->number(0, 1));
    if (auto f = field.optional("compression"))
        format.compression = static_cast<LONG>(f->integer(INT32_MIN, INT32_MAX));
    return format;
}

KX_AUDIO_FORMAT readAudioFormat(const Field& field)
{
    field.expectObject({"sampleRate", "channel", "sampleSize"});
    KX_AUDIO_FORMAT format = defaultAudioFormat();
    std::pair<const char*, ULONG*> counts[] = {
        {"sampleRate", &format.sampleRate}, {"channel", &format.channel}, {"sampleSize", &format.sampleSize}};
    for (auto& [name, value] : counts)
        if (auto f = field.optional(name))
            *value = static_cast<ULONG>(f->integer(0, UINT32_MAX));
    return format;
}

json parseJson(const std::string& text, const std::string& path)
{
    json::parser_callback_t limitDepth = [&](int depth, json::parse_event_t, json&) {
        if (depth > kMaxProjectDepth)
            throw ProjectError(path + ": nested deeper than " + std::to_string(kMaxProjectDepth) + " levels");
        return true;
    };
    try {
        return json::parse(text, limitDepth, true, true);
    } catch (const json::exception& error) {
        std::string message = error.what();
        size_t detail = message.find("] ");
        throw ProjectError(path + ": not valid JSON: " +
                           printable(detail == std::string::npos ? message : message.substr(detail + 2), 200));
    }
}

} // namespace

Project parseProject(const std::string& text, const std::string& path)
{
    if (text.size() > kMaxProjectBytes)
        throw ProjectError(path + ": larger than " + std::to_string(kMaxProjectBytes) + " bytes");
    json document = parseJson(text, path);
    Field root(document, "", path);
    root.expectObject({"media", "music", "preferences", "output"});
    fs::path folder = fs::path(path).parent_path();

    Project project;
    project.file = path;
    project.media = readMedia(root.member("media"), folder);
    if (auto music = root.optional("music"))
        project.music = readMusic(*music, folder);
    if (auto preferences = root.optional("preferences"))
        project.preferences = readPreferences(*preferences);
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    if (auto output = root.optional("output")) {
        output->expectObject({"video", "audio"});
        if (auto video = output->optional("video"))
            project.video = readVideoFormat(*video);
        if (auto audio = output->optional("audio"))
            project.audio = readAudioFormat(*audio);
    }
    return project;
}

Project loadProject(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        throw ProjectError(path + ": " + (fs::exists(path, error) ? "not a regular file" : "no such file"));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ProjectError(path + ": cannot be read");
    std::string text;
    text.resize(kMaxProjectBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return parseProject(text, path);
}
