// Project files as an attacker or an unlucky user writes them: a few hundred
// seeded mutations of the example project (values replaced by hostile ones,
// by values of another kind, members removed, list entries repeated or
// swapped), each read, and every third one the reader takes made as kxhost
// makes it.
// Each ends in a clear error naming the file, or in a production that passes
// the structure check with everything handed back to the host; never in a
// crash, a hang, or success with an empty or malformed timeline.
#include "host/makejob.h"
#include "host/makereport.h"
#include "host/pluginlibrary.h"
#include "host/projectreader.h"
#include "host/stylecatalog.h"
#include "hostapi/userprefflags.h"
#include "platform/timelinexml.h"
#include "tests/support/scopedregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

using rapidjson::Value;

const std::string kExample = KX_EXAMPLES_DIR "/project-example.json";
// Every make loads its plug-in afresh, which the sanitizers make slow.
constexpr int kMakeEvery = 3;

// Values that have broken readers and constructions: zero, negative, tiny,
// huge, past 32 bits, fractions where whole numbers go.
const double kHostileNumbers[] = {0, -1, 1e-7, 0.5, 3, 61, 1e6, 4294967296.0, -1e6, 1e-50};

struct Place {
    Value* value;
    // The object or list holding it; null for the top level.
    Value* parent;
};

void collect(Value& value, Value* parent, std::vector<Place>& places)
{
    places.push_back({&value, parent});
    if (value.IsObject())
        for (auto& member : value.GetObject())
            collect(member.value, &value, places);
    else if (value.IsArray())
        for (Value& element : value.GetArray())
            collect(element, &value, places);
}

void mutate(rapidjson::Document& document, std::mt19937& random)
{
    std::vector<Place> places;
    collect(document, nullptr, places);
    Place place = places[random() % places.size()];
    auto& allocator = document.GetAllocator();
    switch (random() % 5) {
    case 0:
        place.value->SetDouble(kHostileNumbers[random() % std::size(kHostileNumbers)]);
        break;
    case 1: {
        Value others[] = {Value("x"), Value(), Value(true), Value(rapidjson::kArrayType),
                          Value(rapidjson::kObjectType)};
        *place.value = others[random() % std::size(others)];
        break;
    }
    case 2:
        if (place.parent && place.parent->IsObject())
            for (auto member = place.parent->MemberBegin(); member != place.parent->MemberEnd(); ++member)
                if (&member->value == place.value) {
                    place.parent->EraseMember(member);
                    break;
                }
        break;
    case 3:
        if (place.parent && place.parent->IsArray()) {
            Value copy(*place.value, allocator);
            place.parent->PushBack(copy, allocator);
        }
        break;
    default:
        if (place.parent && place.parent->IsArray() && place.parent->Size() > 1)
            (*place.parent)[0].Swap((*place.parent)[place.parent->Size() - 1]);
    }
}

std::string mutatedExample(std::mt19937& random)
{
    std::ifstream in(kExample);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseCommentsFlag>(text.str().c_str());
    for (unsigned mutations = 1 + random() % 3; mutations > 0; --mutations)
        mutate(document, random);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
}

// The make's outcome: a failing call, or a production sound in every way.
void expectSoundOutcome(Project project, REFCLSID style, const std::string& what)
{
    MakeJob job(std::move(project), style, false);
    MakeReport report;
    ProductionOutline outline;
    std::string xml;
    report.made = job.run([&](IAMTimeline* timeline) {
        report.written = true;
        inspectProduction(timeline, report, outline);
        saveTimelineXml(timeline, xml);
    });
    EXPECT_THAT(report.made.accounting, IsEmpty()) << what;
    if (report.made.failure) {
        EXPECT_TRUE(FAILED(report.made.failure->result)) << what;
        return;
    }
    ASSERT_TRUE(report.written) << what;
    EXPECT_THAT(report.structureProblems, IsEmpty()) << what;
    EXPECT_THAT(xml, StartsWith("<?xml")) << what;
}

TEST(MutatedProjects, EndInAClearErrorOrASoundProduction)
{
    ScopedRegistryFolder registry;
    std::vector<CLSID> styles;
    for (const char* module : {"S52608_Fennick", "S52601_Tamblin"}) {
        ASSERT_EQ(
            S_OK,
            PluginLibrary(std::string(KX_STYLES_BUILD_DIR) + "/" + module + "/" + module + ".so").registerServer());
        styles.push_back(findStyle(module).clsid);
    }
    std::mt19937 random(16);
    int readable = 0;
    int made = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string text = mutatedExample(random);
        const std::string what = "round " + std::to_string(round) + ": " + text;
        Project project;
        try {
            project = parseProject(text, kExample);
        } catch (const ProjectError& error) {
            EXPECT_THAT(error.what(), StartsWith(kExample + ": ")) << what;
            continue;
        }
        // A production of at most a minute: the material's length may be
        // anything the format allows, the make's work stays bounded.
        project.preferences.flags |= kPrefUserLength;
        project.preferences.userLength = 60;
        if (readable++ % kMakeEvery != 0 || project.referenceVideoLength() > 3600 || project.music.length > 3600)
            continue;
        const auto start = std::chrono::steady_clock::now();
        expectSoundOutcome(std::move(project), styles[static_cast<size_t>(round) % styles.size()], what);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "a hang? " << what;
        ++made;
    }
    // The mutations leave enough projects readable for the makes to matter.
    EXPECT_GT(made, 20);
}

} // namespace
