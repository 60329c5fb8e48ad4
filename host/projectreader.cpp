/*
 * Reads a project's JSON text into a Project, or throws a ProjectError naming the file, the place
 * of the bad value and what is wrong with it. loadProject reads the file's bytes and hands them to
 * parseProject, which drives RapidJSON's event reader into a ProjectBuilder. The builder passes
 * each element of the top-level media list to a MediaReader as soon as that element is complete,
 * then frees its memory, so media are checked and converted while the rest of the text is still
 * being parsed. After the parse, Field wrappers check the remaining tree: the top level, then
 * music, preferences and output formats. Each read function checks type, range and order for its
 * part and returns plain data; relative file paths resolve against the project file's folder.
 */
#include "host/projectreader.h"

#include "platform/regularfile.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

using rapidjson::Value;
namespace fs = std::filesystem;

namespace {

// Upper bound for every time read through Field::seconds. Near 1e6 a float has steps of 1/16
// second, so times that far out lose their fraction.
constexpr double kMaxSeconds = 1e6;
// Counted in bytes, so a text of multi-byte UTF-8 characters reaches the limit with fewer
// characters.
constexpr size_t kMaxTextBytes = 4096;

// Text from the document or the parser, safe to print: printable ASCII only.
std::string printable(std::string_view text, size_t limit = 60)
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
    // Default stream precision is six significant digits, so a limit of 1e6 prints as "1e+06" in
    // messages.
    std::ostringstream out;
    out << value;
    return out.str();
}

// A time as the host holds it, in the fewest digits that read back as the
// same single-precision value: two times that differ never print alike
// (30.000004 is not 30).
std::string formatTime(float value)
{
    // Uses the shortest form that round-trips a float; 32 characters hold any such form.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// One value of the document with its place. The place ("media[2].usable[0]")
// is spelt out only for a message, from the chain of fields above.
class Field {
public:
    // A Field holds references to its value, the file name and its parent, so it must not outlive
    // any of them. Children made by member, optional and element point back at the Field they were
    // called on.
    Field(const Value& value, const std::string& file) : value_(value), file_(file) {}
    Field(const Value& value, const Field& parent, std::string_view name)
        : value_(value), file_(parent.file_), parent_(&parent), name_(name)
    {
    }
    Field(const Value& value, const Field& parent, size_t index)
        : value_(value), file_(parent.file_), parent_(&parent), indexed_(true), index_(index)
    {
    }

    // Gives messages such as "p.json: media[2].duration: must be above 0"; the root itself reads
    // as "top level".
    [[noreturn]] void fail(const std::string& what) const
    {
        const std::string place = path();
        throw ProjectError(file_ + ": " + (place.empty() ? "top level" : place) + ": " + what);
    }

    // An object holding no members but the allowed ones, each at most once.
    void expectObject(std::initializer_list<const char*> allowed) const
    {
        // Refuses duplicate names as well as unknown ones. RapidJSON keeps both copies of a
        // repeated name, and a lookup would silently take only one.
        if (!value_.IsObject())
            fail("must be an object, not " + kind());
        // One bit for each allowed name, by its position in the list, so a list can hold at most
        // 32 names. With {"mode", "keyRects", "region"}, a second "region" finds bit 4 already
        // set.
        uint32_t seen = 0;
        for (auto member = value_.MemberBegin(); member != value_.MemberEnd(); ++member) {
            const std::string_view name(member->name.GetString(), member->name.GetStringLength());
            const auto known = std::find(allowed.begin(), allowed.end(), name);
            if (known == allowed.end())
                Field(member->value, *this, name).fail("unknown field");
            const uint32_t bit = 1u << (known - allowed.begin());
            if (seen & bit)
                Field(member->value, *this, name).fail("is given more than once");
            seen |= bit;
        }
    }

    // Answers false for a non-object, so it can be asked before the type has been checked.
    bool has(const char* name) const { return value_.IsObject() && value_.HasMember(name); }

    // FindMember needs an object; each caller has checked that first. A missing member is reported
    // at its own name, with this value standing in only to build the place.
    Field member(const char* name) const
    {
        const auto found = value_.FindMember(name);
        if (found == value_.MemberEnd())
            Field(value_, *this, name).fail("is required");
        return Field(found->value, *this, name);
    }

    // Absent means std::nullopt. A non-object also gives std::nullopt here, so the type error
    // comes from whichever check runs on this Field.
    std::optional<Field> optional(const char* name) const
    {
        if (!value_.IsObject())
            return std::nullopt;
        const auto found = value_.FindMember(name);
        if (found == value_.MemberEnd())
            return std::nullopt;
        return Field(found->value, *this, name);
    }

    // Returns the entry count so that callers can loop over element() without asking again.
    size_t expectArray(size_t minEntries = 0, size_t maxEntries = kMaxListEntries) const
    {
        if (!value_.IsArray())
            fail("must be a list, not " + kind());
        if (value_.Size() < minEntries)
            fail("needs at least " + std::to_string(minEntries) + (minEntries == 1 ? " entry" : " entries"));
        if (value_.Size() > maxEntries)
            fail("has more than " + std::to_string(maxEntries) + " entries");
        return value_.Size();
    }

    // The index must be below the count returned by expectArray; element does no bounds check of
    // its own.
    Field element(size_t index) const { return Field(value_[static_cast<rapidjson::SizeType>(index)], *this, index); }

    // Integers pass as well and are converted to double. The isfinite test keeps NaN out, since
    // NaN compares false against both bounds.
    double number(double min, double max) const
    {
        if (!value_.IsNumber())
            fail("must be a number, not " + kind());
        double number = value_.GetDouble();
        if (!std::isfinite(number) || number < min || number > max)
            fail(formatNumber(number) + " is outside " + formatNumber(min) + " to " + formatNumber(max));
        return number;
    }

    float seconds() const { return static_cast<float>(number(0, kMaxSeconds)); }

    int64_t integer(int64_t min, int64_t max) const
    {
        // Non-negative whole numbers report IsUint64 and are compared only with max. This holds
        // because no caller passes a min above 0, and every max fits in int64, so GetInt64 below
        // returns the same value.
        if (!value_.IsInt64() && !value_.IsUint64())
            fail("must be a whole number, not " + kind());
        bool inRange = value_.IsUint64() ? value_.GetUint64() <= static_cast<uint64_t>(max)
                                         : value_.GetInt64() >= min && value_.GetInt64() <= max;
        if (!inRange)
            fail((value_.IsUint64() ? std::to_string(value_.GetUint64()) : std::to_string(value_.GetInt64())) +
                 " is outside " + std::to_string(min) + " to " + std::to_string(max));
        return value_.GetInt64();
    }

    bool boolean() const
    {
        if (!value_.IsBool())
            fail("must be true or false, not " + kind());
        return value_.GetBool();
    }

    std::string text() const
    {
        if (!value_.IsString())
            fail("must be a text, not " + kind());
        std::string text(value_.GetString(), value_.GetStringLength());
        if (text.size() > kMaxTextBytes)
            fail("is longer than " + std::to_string(kMaxTextBytes) + " bytes");
        if (text.find('\0') != std::string::npos)
            fail("contains a NUL character");
        return text;
    }

    const Value& value() const { return value_; }

private:
    // Walks up the parent chain: a root with member "media", element 2 and member "usable" gives
    // "media[2].usable". Names pass through printable; indices are written as numbers.
    std::string path() const
    {
        if (!parent_)
            return std::string();
        std::string above = parent_->path();
        if (indexed_)
            return above + "[" + std::to_string(index_) + "]";
        return above.empty() ? printable(name_) : above + "." + printable(name_);
    }

    // Names the JSON type in the wording the error messages use.
    std::string kind() const
    {
        if (value_.IsNumber())
            return "a number";
        if (value_.IsString())
            return "a text";
        if (value_.IsArray())
            return "a list";
        if (value_.IsObject())
            return "an object";
        if (value_.IsBool())
            return "true or false";
        return "null";
    }

    const Value& value_;
    const std::string& file_;
    // The field this one is a member or an element of; none for the root.
    const Field* parent_ = nullptr;
    // Used only when indexed_ is false; for an element, index_ gives the place instead.
    std::string_view name_;
    bool indexed_ = false;
    size_t index_ = 0;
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

// Example: for a project in "a/b" the text "../c.png" becomes "a/c.png". Absolute paths are only
// normalised.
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
    // Both seconds are already in [0, kMaxSeconds]. The end must be strictly after the start, so a
    // zero-length range such as [5, 5] is refused.
    field.expectArray(2, 2);
    TimeSpan range{field.element(0).seconds(), field.element(1).seconds()};
    if (!(range.end > range.start))
        field.fail("end " + formatTime(range.end) + " is not after start " + formatTime(range.start));
    if (range.start < from || range.end > to)
        field.fail("lies outside " + formatTime(from) + " to " + formatTime(to));
    return range;
}

std::vector<TimeSpan> readRanges(const Field& field, float from, float to)
{
    return readList<TimeSpan>(field, [&](const Field& f) { return readRange(f, from, to); });
}

// Ranges that only touch, such as [1, 2] and [2, 3], do not overlap.
bool overlaps(const TimeSpan& a, const TimeSpan& b)
{
    return a.start < b.end && b.start < a.end;
}

// The placed stretch without the exclusions, in order.
std::vector<TimeSpan> complement(float start, float end, std::vector<TimeSpan> exclusions)
{
    // The exclusions arrive as a copy, so sorting here leaves the medium's own order untouched.
    // Example: start 0, end 10, exclusions (6, 8) and (2, 3) sort to (2, 3), (6, 8) and give (0,
    // 2), (3, 6), (8, 10).
    std::sort(exclusions.begin(), exclusions.end(), [](const TimeSpan& a, const TimeSpan& b) { return a.start < b.start; });
    std::vector<TimeSpan> pieces;
    float reached = start;
    for (const TimeSpan& exclusion : exclusions) {
        if (exclusion.start > reached)
            pieces.push_back({reached, exclusion.start});
        // Taking the max lets overlapping or nested exclusions merge instead of reopening a piece
        // inside an earlier exclusion.
        reached = std::max(reached, exclusion.end);
    }
    if (end > reached)
        pieces.push_back({reached, end});
    return pieces;
}

// Needs medium.start, medium.end and medium.exclusions already set. Ranges must come in order and
// may touch but not overlap one another or any exclusion.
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
        // Boundaries sit strictly inside the placed stretch, so a shot exactly at start or end is
        // refused.
        if (!(shots[i] > medium.start && shots[i] < medium.end))
            field.element(i).fail("lies outside " + formatTime(medium.start) + " to " + formatTime(medium.end));
        // Strictly increasing, so two equal boundaries fail here.
        if (i > 0 && !(shots[i] > shots[i - 1]))
            field.element(i).fail("is not after the boundary before it");
    }
    return shots;
}

std::vector<float> readFloats(const Field& field)
{
    // The same ±1e6 bound applies to every float list, including each inner list of featureLists.
    return readList<float>(field, [](const Field& f) { return static_cast<float>(f.number(-1e6, 1e6)); });
}

// The end is measured against the medium's full duration, not against its start and end, so a
// slice may lie outside the placed stretch.
SliceData readSlice(const Field& field, float duration)
{
    field.expectObject({"start", "end", "features", "signature", "featureLists"});
    TimeSpan range{field.member("start").seconds(), field.member("end").seconds()};
    if (!(range.end > range.start))
        field.member("end").fail("is not after start " + formatTime(range.start));
    if (range.end > duration)
        field.member("end").fail("lies after the end of the medium at " + formatTime(duration));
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
    // Duration comes first because end defaults to it and every slice is measured against it.
    medium.duration = field.member("duration").seconds();
    if (!(medium.duration > 0))
        field.member("duration").fail("must be above 0");
    medium.start = field.has("start") ? field.member("start").seconds() : 0.0f;
    medium.end = field.has("end") ? field.member("end").seconds() : medium.duration;
    // This can only fail when "end" is given, because a missing end equals the duration, so
    // member("end") finds it.
    if (medium.end > medium.duration)
        field.member("end").fail("lies after the duration " + formatTime(medium.duration));
    if (!(medium.end > medium.start))
        field.member(field.has("end") ? "end" : "start").fail("the end is not after the start");
    // Exclusions are read before usable ranges and shots, because readUsable checks against them
    // and complement is built from them.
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
    // Four numbers in [0, 1] in the order left, top, right, bottom; for example [0.1, 0.2, 0.5,
    // 0.6] is a rectangle 0.4 wide and 0.4 high.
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
    // Only the first eight bytes are read: the file is recognised by its leading bytes, not
    // decoded. Errors attach to the "path" field.
    RegularFile in(file);
    if (in.state() == RegularFile::State::Missing)
        field.fail("picture file not found: " + file);
    if (in.state() == RegularFile::State::NotRegular)
        field.fail("picture file not found: " + file + " is not a regular file");
    unsigned char head[8] = {};
    const size_t got = in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.state() == RegularFile::State::Unreadable)
        field.fail("picture file cannot be read: " + file + ": " + in.problem());
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG needs its full eight-byte signature; a JPEG is recognised by its first three bytes, so
    // a file shorter than three bytes is neither.
    bool isPng = got == 8 && std::equal(head, head + 8, png);
    bool isJpeg = got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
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
    // Tests motionMode as it stands after the optional "mode", and runs after keyRects have been
    // read so that their count is known.
    if (medium.motionMode == 3 && medium.keyRects.size() < 2)
        field.fail("mode 3 needs at least two keyRects");
}

void readPicture(const Field& field, Medium& medium)
{
    field.expectObject({"type", "path", "id", "rotation", "excluded", "motion"});
    // medium.file is the resolved path that readMedium has already set.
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
    // Checked here because member() below needs an object; the full list of allowed fields is
    // checked later by readVideo or readPicture.
    if (!field.value().IsObject())
        field.fail("must be an object");
    Medium medium;
    std::string type = field.member("type").text();
    if (type != "video" && type != "picture")
        field.member("type").fail("must be \"video\" or \"picture\", not \"" + printable(type) + "\"");
    medium.type = type == "video" ? MediumType::Video : MediumType::Picture;
    // Keeps the path both as written and resolved against the project folder.
    medium.path = field.member("path").text();
    medium.file = readPath(field.member("path"), folder);
    // Without an id, media[0] gets 1, media[1] gets 2 and so on. An explicit id can still collide
    // with such a number, which MediaReader refuses.
    medium.id = field.has("id") ? static_cast<LONG>(field.member("id").integer(0, INT32_MAX))
                                : static_cast<LONG>(index + 1);
    if (medium.isVideo())
        readVideo(field, medium);
    else
        readPicture(field, medium);
    return medium;
}

// Reads the media one at a time, as the parser completes each.
class MediaReader {
public:
    // Keeps a reference to the file name, which must outlive the reader; parseProject's path does.
    MediaReader(const std::string& file, fs::path folder) : file_(file), folder_(std::move(folder)) {}

    // Called by ProjectBuilder with each complete element of the media list. The value lives only
    // for this call, so everything needed is converted into the Medium here.
    void take(const Value& value)
    {
        const size_t index = media.size();
        // The top level and the list are there for the medium's place only.
        const Field root(value, file_);
        const Field list(value, root, "media");
        // With index equal to the limit, this element would be one past the maximum; it is refused
        // before being read.
        if (index == kMaxListEntries)
            list.fail("has more than " + std::to_string(kMaxListEntries) + " entries");
        const Field field(value, list, index);
        media.push_back(readMedium(field, index, folder_));
        // Maps each id to the first index that used it, so a duplicate names the earlier medium.
        // Example: media[0] with no id gets 1, and media[1] with "id": 1 fails.
        auto [owner, fresh] = owners_.emplace(media.back().id, index);
        if (!fresh)
            field.fail("id " + std::to_string(media.back().id) + " is also the id of media[" +
                       std::to_string(owner->second) + "]");
    }

    std::vector<Medium> media;

private:
    const std::string& file_;
    const fs::path folder_;
    std::map<LONG, size_t> owners_;
};

// Each sample is a [time, value] pair. Times may repeat but never go back.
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
    // A bare number is taken as seconds; anything else must be a two-element list.
    if (field.value().IsNumber()) {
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
    // Both levels are int16 whole numbers; equal levels are allowed.
    if (auto levels = field.optional("levels")) {
        levels->expectArray(2, 2);
        section.low = static_cast<int16_t>(levels->element(0).integer(INT16_MIN, INT16_MAX));
        section.high = static_cast<int16_t>(levels->element(1).integer(INT16_MIN, INT16_MAX));
        if (section.low > section.high)
            levels->fail("the lowest level is above the highest");
    }
    Field times = field.member("times");
    // Exactly six time pairs per section, each first part no later than the music's end, and both
    // parts never decreasing from one pair to the next.
    times.expectArray(6, 6);
    for (size_t i = 0; i < 6; ++i) {
        section.times[i] = readTimePair(times.element(i));
        if (section.times[i].first > musicLength)
            times.element(i).fail("lies after the end of the music at " + formatTime(musicLength));
        if (i > 0 && (section.times[i].first < section.times[i - 1].first ||
                      section.times[i].second < section.times[i - 1].second))
            times.element(i).fail("lies before the time before it");
    }
    return section;
}

// The sections follow each other on the production's time line: each starts
// where the one before it has ended, or later.
void checkSectionOrder(const Field& field, const std::vector<MusicSection>& sections)
{
    for (size_t i = 1; i < sections.size(); ++i) {
        // Compares production times: the first pair's second part against the previous section's
        // sixth pair. Example: if the previous section ends at 12, a section starting at 11.5
        // fails and one starting at 12 passes.
        const float start = sections[i].times[0].second;
        const float before = sections[i - 1].times[5].second;
        if (start < before)
            field.element(i).fail("starts at " + formatTime(start) +
                                  " on the production's time line, before the section before it ends at " +
                                  formatTime(before));
    }
}

Music readMusic(const Field& field, const fs::path& folder)
{
    field.expectObject({"sources", "length", "sections", "intensity", "tempo", "cutCandidates", "events"});
    Music music;
    // At least one source is required; each is resolved against the project folder.
    music.sources = readList<std::string>(field.member("sources"), [&](const Field& f) { return readPath(f, folder); }, 1);
    music.length = field.member("length").seconds();
    if (!(music.length > 0))
        field.member("length").fail("must be above 0");
    // Sections are read after length because each of their times is checked against it.
    if (auto sections = field.optional("sections")) {
        music.sections =
            readList<MusicSection>(*sections, [&](const Field& f) { return readSection(f, music.length); });
        checkSectionOrder(*sections, music.sections);
    }
    // The four sample series share one reader and one set of rules.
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
    // Numbers go through integer(); only strings take the hexadecimal path.
    if (!field.value().IsString())
        return static_cast<UINT>(field.integer(0, UINT32_MAX));
    std::string text = field.text();
    // Needs "0x" or "0X" and one to eight hex digits, so every accepted text fits in 32 bits and
    // stoul always has a digit to read. Example: "0x401" gives 1025.
    bool hex = text.size() > 2 && text.size() <= 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
               text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    if (!hex)
        field.fail("must be a whole number or hexadecimal text such as \"0x401\", not \"" + printable(text) + "\"");
    return static_cast<UINT>(std::stoul(text.substr(2), nullptr, 16));
}

Preferences readPreferences(const Field& field)
{
    // Every preference is optional; absent ones keep their Preferences defaults.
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
    // Starts from the defaults, so only the fields given are overridden.
    KX_VIDEO_FORMAT format = defaultVideoFormat();
    std::pair<const char*, ULONG*> counts[] = {{"bitRate", &format.bitRate},
                                               {"pixelDepth", &format.pixelDepth},
                                               {"width", &format.width},
                                               {"height", &format.height},
                                               {"asfProfile", &format.asfProfile}};
    for (auto& [name, value] : counts)
        if (auto f = field.optional(name))
            *value = static_cast<ULONG>(f->integer(0, UINT32_MAX));
    if (auto f = field.optional("frameRate")) {
        // The range check admits 0; the next test refuses it, so the frame rate lies in (0, 1000].
        format.frameRate = static_cast<float>(f->number(0, 1000));
        if (!(format.frameRate > 0))
            f->fail("must be above 0");
    }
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
    // As with video, absent fields keep the default format's values.
    KX_AUDIO_FORMAT format = defaultAudioFormat();
    std::pair<const char*, ULONG*> counts[] = {
        {"sampleRate", &format.sampleRate}, {"channel", &format.channel}, {"sampleSize", &format.sampleSize}};
    for (auto& [name, value] : counts)
        if (auto f = field.optional(name))
            *value = static_cast<ULONG>(f->integer(0, UINT32_MAX));
    return format;
}

// Allows comments in the text, refuses invalid UTF-8 and converts decimals at full precision.
constexpr unsigned kParseFlags =
    rapidjson::kParseCommentsFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;

// Builds the document's values from the parser's events, as RapidJSON's own
// document does, with two things more. A value nested deeper than the limit
// ends the parse before the parser descends into it. And each element of the
// top-level "media" list goes to `takeMedium` the moment it is complete, and
// its memory serves the next one: the media, nearly all of a project, never
// stand as one tree (the top level keeps the list empty).
class ProjectBuilder {
public:
    using SizeType = rapidjson::SizeType;

    // A handler for RapidJSON's Reader. Each event either adds a complete value to stack_ or opens
    // or closes a container.
    explicit ProjectBuilder(MediaReader& media) : media_(media) {}

    // True when admit refused a value. The reader then reports only a stopped parse, so
    // parseDocument checks this first.
    bool tooDeep() const { return tooDeep_; }
    // The top-level value, once the parse has succeeded.
    const Value& root() const { return stack_.front(); }

    // Each handler returns false only when admit refuses, which makes the Reader stop the parse.
    bool Null() { return admit() && add(Value()); }
    bool Bool(bool value) { return admit() && add(Value(value)); }
    bool Int(int value) { return admit() && add(Value(value)); }
    bool Uint(unsigned value) { return admit() && add(Value(value)); }
    bool Int64(int64_t value) { return admit() && add(Value(value)); }
    bool Uint64(uint64_t value) { return admit() && add(Value(value)); }
    bool Double(double value) { return admit() && add(Value(value)); }
    bool RawNumber(const char* text, SizeType length, bool copy) { return String(text, length, copy); }
    // Copies the text into the current allocator, so the value does not depend on the input
    // buffer.
    bool String(const char* text, SizeType length, bool) { return admit() && add(Value(text, length, allocator())); }
    bool Key(const char* text, SizeType length, bool)
    {
        // Set for every key, so it is true only right after the top level's own "media" key. One
        // open container means the key belongs to the top-level object.
        mediaNext_ = starts_.size() == 1 && std::string_view(text, length) == "media";
        return admit() && push(Value(text, length, allocator()));
    }
    bool StartObject() { return admit() && open(); }
    bool StartArray()
    {
        if (!admit())
            return false;
        // The media list is recognised when it opens directly under the top-level object after
        // that key. Once set, inMedia_ stays true until the list closes.
        inMedia_ = inMedia_ || (mediaNext_ && starts_.size() == 1);
        return open();
    }
    bool EndObject(SizeType)
    {
        Value object(rapidjson::kObjectType);
        // Keys and values alternate on the stack from the object's start; AddMember moves each
        // pair into the object before close drops the emptied slots.
        for (size_t i = starts_.back(); i + 1 < stack_.size(); i += 2)
            object.AddMember(stack_[i], stack_[i + 1], allocator());
        return close(std::move(object));
    }
    bool EndArray(SizeType)
    {
        // Two open containers at this point means the list closing now is the media list itself,
        // not a list inside a medium. Resetting inMedia_ first means the list and everything after
        // it use the main allocator.
        if (inMedia_ && starts_.size() == 2)
            inMedia_ = false;
        Value array(rapidjson::kArrayType);
        // For the media list this count is 0, since each element was handed to the reader and
        // removed.
        array.Reserve(static_cast<SizeType>(stack_.size() - starts_.back()), allocator());
        for (size_t i = starts_.back(); i < stack_.size(); ++i)
            array.PushBack(stack_[i], allocator());
        return close(std::move(array));
    }

private:
    // A value inside more containers than the limit is refused.
    bool admit()
    {
        // starts_ counts the containers already open, so the refusal happens before a value or
        // container one level too deep is added.
        tooDeep_ = starts_.size() > static_cast<size_t>(kMaxProjectDepth);
        return !tooDeep_;
    }

    // Everything built inside the media list uses its own pool, which add empties after each
    // medium.
    rapidjson::MemoryPoolAllocator<>& allocator() { return inMedia_ ? mediumAllocator_ : allocator_; }

    bool push(Value&& value)
    {
        stack_.push_back(std::move(value));
        return true;
    }

    // A complete value; one that completes a medium goes to the media reader.
    bool add(Value&& value)
    {
        // A value completed with two containers open is a direct element of the media list. It is
        // passed on, removed, and its pool cleared; the clear comes only after the pop, so no
        // value still refers to that memory.
        push(std::move(value));
        if (inMedia_ && starts_.size() == 2) {
            media_.take(stack_.back());
            stack_.pop_back();
            mediumAllocator_.Clear();
        }
        return true;
    }

    bool open()
    {
        starts_.push_back(stack_.size());
        return true;
    }

    bool close(Value&& container)
    {
        // Drops the slots whose values were moved into the container, then adds the container to
        // the level that encloses it.
        stack_.resize(starts_.back());
        starts_.pop_back();
        return add(std::move(container));
    }

    MediaReader& media_;
    rapidjson::MemoryPoolAllocator<> allocator_;
    rapidjson::MemoryPoolAllocator<> mediumAllocator_;
    // The values being built: the members and elements of the containers
    // still open, each a key and its value in an object.
    std::vector<Value> stack_;
    // Where each open container's members start on the stack.
    std::vector<size_t> starts_;
    // The next value is the top level's "media"; its elements are being read.
    bool mediaNext_ = false;
    // True while the elements of the top-level media list are being built.
    bool inMedia_ = false;
    bool tooDeep_ = false;
};

const char* parseProblem(rapidjson::ParseErrorCode code)
{
    // Termination after a refused depth falls to the default, but parseDocument reports depth
    // before this is asked.
    switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
        return "the document is empty";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "something follows the document's value";
    case rapidjson::kParseErrorValueInvalid:
        return "not a value";
    case rapidjson::kParseErrorObjectMissName:
        return "a member has no name in quotation marks";
    case rapidjson::kParseErrorObjectMissColon:
        return "a colon is missing after a name";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "a comma or '}' is missing";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "a comma or ']' is missing";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "a \\u escape without four hexadecimal digits";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "a \\u escape with an unpaired surrogate";
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "a text with a wrong escape or a control character";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "a text without its closing quotation mark";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "not UTF-8";
    case rapidjson::kParseErrorNumberTooBig:
        return "number overflow";
    case rapidjson::kParseErrorNumberMissFraction:
        return "a number without digits after its point";
    case rapidjson::kParseErrorNumberMissExponent:
        return "a number without digits in its exponent";
    default:
        return "syntax error";
    }
}

// "line 3, column 14" (in bytes) of an offset in the text.
std::string placeOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    const size_t lineEnd = offset == 0 ? std::string_view::npos : text.find_last_of('\n', offset - 1);
    const size_t column = lineEnd == std::string_view::npos ? offset + 1 : offset - lineEnd;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Parses the text, handing the media to the reader as they come; the
// builder then holds the rest. A NUL byte would end the parse early and hide
// what follows it.
void parseDocument(std::string_view text, const std::string& path, ProjectBuilder& builder)
{
    // Reported at its own place, before parsing begins.
    if (const void* nul = std::memchr(text.data(), '\0', text.size()))
        throw ProjectError(path + ": not valid JSON: a NUL byte at " +
                           placeOf(text, static_cast<size_t>(static_cast<const char*>(nul) - text.data())));
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    rapidjson::Reader reader;
    // A ProjectError from a medium is thrown from inside this call, so it can come before a syntax
    // error later in the text.
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(input, builder);
    // Checked before the parse result, since a refused depth also shows up as a failed parse.
    if (builder.tooDeep())
        throw ProjectError(path + ": nested deeper than " + std::to_string(kMaxProjectDepth) + " levels");
    if (result.IsError())
        throw ProjectError(path + ": not valid JSON: " + parseProblem(result.Code()) + " at " +
                           placeOf(text, result.Offset()));
}

std::string tooLarge(const std::string& path)
{
    return path + ": larger than " + std::to_string(kMaxProjectBytes) + " bytes";
}

} // namespace

Project parseProject(std::string_view text, const std::string& path)
{
    // Checked here too, so that text passed in directly meets the same limit as a loaded file.
    if (text.size() > kMaxProjectBytes)
        throw ProjectError(tooLarge(path));
    // Relative media and music paths resolve against this folder; for a bare file name it is
    // empty, and paths stay relative.
    const fs::path folder = fs::path(path).parent_path();
    MediaReader media(path, folder);
    ProjectBuilder builder(media);
    parseDocument(text, path, builder);
    // By now the media are already read; any error from them was thrown during the parse, before
    // the top level's own fields are checked.
    const Field root(builder.root(), path);
    root.expectObject({"media", "music", "preferences", "output"});
    // "media" is required and must be a list, though its entries have already been taken and the
    // list stands empty in the tree.
    root.member("media").expectArray();

    Project project;
    project.file = path;
    project.media = std::move(media.media);
    if (auto music = root.optional("music"))
        project.music = readMusic(*music, folder);
    if (auto preferences = root.optional("preferences"))
        project.preferences = readPreferences(*preferences);
    // Set before the optional output section, so a project without one still has complete formats.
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
    // Missing and non-regular files get their own messages before any read is tried.
    RegularFile file(path);
    if (file.state() == RegularFile::State::Missing)
        throw ProjectError(path + ": no such file");
    if (file.state() == RegularFile::State::NotRegular)
        throw ProjectError(path + ": not a regular file");
    // The size is checked before the buffer is allocated, so an oversized file never takes its
    // full size in memory.
    if (file.size() > kMaxProjectBytes)
        throw ProjectError(tooLarge(path));
    const size_t size = static_cast<size_t>(file.size());
    const std::unique_ptr<char[]> text(new char[size]);
    // Parses only the bytes actually read; an empty file becomes "the document is empty".
    const size_t read = file.read(text.get(), size);
    if (file.state() == RegularFile::State::Unreadable)
        throw ProjectError(path + ": cannot be read: " + file.problem());
    return parseProject(std::string_view(text.get(), read), path);
}
