// Constructions through the test host: a project of videos whose shots have
// chosen lengths, a style of the test class (or another) with the parameters a
// test sets, the work lists the construction built and the timeline it writes.
#pragma once

#include "platform/comptr.h"
#include "platform/timelinecheck.h"
#include "platform/timelinexml.h"
#include "teststyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// A video whose usable ranges, one second apart, are shots of these lengths;
// the user excluded the seconds between them, so the video's reference length
// is the sum of the shots.
inline Medium videoOfShots(const std::string& file, const std::vector<float>& lengths)
{
    Medium medium;
    medium.file = medium.path = file;
    float at = 0;
    for (float length : lengths) {
        if (at > 0)
            medium.exclusions.push_back({at - 1, at});
        medium.usable.push_back({at, at + length});
        at += length + 1;
    }
    medium.duration = medium.end = at - 1;
    medium.slices = {SliceData{0, at - 1, {0.5f}, {}, {}}};
    return medium;
}

// Music whose intensity stays at one level.
inline Music steadyMusic(float length, float level)
{
    Music music = testMusic(length);
    music.intensity = {{0, level}, {100000, level}};
    return music;
}

inline Project projectOf(std::vector<Medium> media, Music music = steadyMusic(600, 0.5f))
{
    Project project;
    project.file = "construction.json";
    project.media = std::move(media);
    project.music = std::move(music);
    project.preferences.seed = 17;
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}

// The written timeline: its structure problems and its saved text.
struct WrittenTimeline {
    HRESULT result = E_FAIL;
    std::vector<std::string> problems;
    std::string xml;
};

// The lines of a saved timeline inside the picture effects' elements, or the
// lines outside them.
inline std::string pictureEffectLines(bool inside, const std::string& xml)
{
    std::istringstream lines(xml);
    std::string kept;
    bool inPictureEffect = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<effect ") != std::string::npos &&
            line.find("{986644D1-6A97-4C23-8BA7-CD67B11463E1}") != std::string::npos)
            inPictureEffect = true;
        if (inPictureEffect == inside)
            kept += line + "\n";
        if (line.find("</effect>") != std::string::npos)
            inPictureEffect = false;
    }
    return kept;
}

// One construction with a style object of class Style against the test host;
// at the end every host object must have come back once.
template <class Style>
class StyleConstruction {
public:
    explicit StyleConstruction(Project project) : host(std::move(project), CallLog::Kept)
    {
        resetProgressRecord();
        initialized = style.style->Initialize();
    }
    ~StyleConstruction()
    {
        style.style.Release();
        setInterfaceFactory(nullptr);
        EXPECT_THAT(host.teardown(), ::testing::IsEmpty());
    }
    StyleConstruction(const StyleConstruction&) = delete;
    StyleConstruction& operator=(const StyleConstruction&) = delete;

    Style& object() const { return *style.object; }
    const auto& built() const { return style.object->built; }
    HRESULT construct() { return style.style->ConstructVelvra(host.appInfo(), nullptr); }
    uint32_t makeStatus() const
    {
        _KX_VELVRA_MAKE_STATUS status{};
        style.style->GetPostMakeStatus(&status);
        return static_cast<uint32_t>(status);
    }

    WrittenTimeline write()
    {
        WrittenTimeline written;
        style.style->SetTimelineFormat(host.project().video, host.project().audio);
        CComPtr<IAMTimeline> timeline;
        LONG preview = 0;
        written.result = style.style->ProcessVelvraTimeLine(host.appInfo(), &timeline, &preview);
        if (timeline) {
            checkTimeline(timeline, written.problems);
            saveTimelineXml(timeline, written.xml);
        }
        return written;
    }

    TestHost host;
    StyleObject<Style> style;
    HRESULT initialized = E_FAIL;
};
using Construction = StyleConstruction<TestStyle>;
