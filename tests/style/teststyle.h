// A style class for the tests: the keep-all base, its sequence stage replaced
// by whatever a test needs (sleep, report, throw) when a test gives one, its
// parameters and working values in reach, and the small projects the tests
// drive it with.
#pragma once

#include "host/testhost.h"
#include "platform/comobject.h"
#include "platform/serverexports.h"
#include "style/fullreelstylesbase.h"
#include "tests/style/tamblinplugin/tamblin.h"
#include "utils/progress.h"

#include <dlfcn.h>

#include <functional>

// The work lists and the music records a construction handed to the timeline
// builder.
struct BuiltSequence : WorkLists {
    std::vector<MusicSectionRecord> musicSections;
};

class TestStyle : public FullreelStylesBase {
public:
    // Runs as the sequence stage of every construction in place of the
    // keep-all builder.
    std::function<void(uint32_t* status)> sequenceStage;
    // What the last construction handed to the timeline builder.
    BuiltSequence built;

    using FullreelStylesBase::applyShuffle;
    using FullreelStylesBase::computePieceSpeeds;
    using FullreelStylesBase::spreadTimeError;
    using FullreelStylesBase::flashOverlay;
    using FullreelStylesBase::flashRate;
    using FullreelStylesBase::globalEffects;
    using FullreelStylesBase::lengthFactors;
    using FullreelStylesBase::maxShotLength;
    using FullreelStylesBase::minTransitionShot;
    using FullreelStylesBase::noEdits;
    using FullreelStylesBase::pictureCount;
    using FullreelStylesBase::speedRamp;
    using FullreelStylesBase::targetLength;
    using FullreelStylesBase::timeScale;
    using FullreelStylesBase::transitionLength;
    using FullreelStylesBase::transitions;
    using FullreelStylesBase::virtualSource;
    using GenericStyle::effectCount;
    using GenericStyle::keepClipSpeed;
    using GenericStyle::mediaSelector;
    using GenericStyle::naturalLength;
    using GenericStyle::transitionCount;
    using GenericStyle::workingShuffle;
    using GenericStyle::workingTimeScale;
    using StyleBase::eventSink;
    using StyleBase::musicData;
    using StyleBase::videoData;
    using StyleBase::prefFlags;
    using StyleBase::randomSeed;
    using StyleBase::shuffleLevel;
    using StyleBase::styleFolder;
    using StyleBase::timeLine;

    void buildTimeline(const style::ConstructionContext& context, const WorkLists& lists,
                       const std::vector<MusicSectionRecord>& musicSections, destl::TimeLine* description) override
    {
        built.WorkLists::operator=(lists);
        built.musicSections = musicSections;
        FullreelStylesBase::buildTimeline(context, lists, musicSections, description);
    }

protected:
    void buildSequence(const style::ConstructionContext& context, WorkLists& lists, uint32_t* status) override
    {
        if (sequenceStage)
            sequenceStage(status);
        else
            FullreelStylesBase::buildSequence(context, lists, status);
    }
};

// A new style object of class Style with one reference, and its class.
template <class Style>
struct StyleObject {
    StyleObject()
    {
        createComObject<CComObject<Style>>(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style));
        object = static_cast<Style*>(style.p);
    }

    IKXMakeStat* makeStat() const { return object; }

    CComPtr<IKXStyle> style;
    Style* object = nullptr;
};
using StyleUnderTest = StyleObject<TestStyle>;

// The test plug-in S52601_Tamblin, a module of its own with its own module-wide
// state, loaded for one test and unloaded after it.
class TamblinPlugin {
public:
    TamblinPlugin() : module_(dlopen(KX_TAMBLIN_PLUGIN, RTLD_NOW | RTLD_LOCAL)) {}
    ~TamblinPlugin()
    {
        if (module_)
            dlclose(module_);
    }
    TamblinPlugin(const TamblinPlugin&) = delete;
    TamblinPlugin& operator=(const TamblinPlugin&) = delete;

    CComPtr<IKXStyle> newStyle() const
    {
        CComPtr<IKXStyle> style;
        auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module_, "DllGetClassObject"));
        CComPtr<IClassFactory> factory;
        if (getClassObject &&
            SUCCEEDED(getClassObject(CLSID_TamblinTestStyle, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
            factory->CreateInstance(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style));
        return style;
    }

private:
    void* module_;
};

// The progress record as a module has it when it loads.
inline void resetProgressRecord()
{
    ProgressLock lock;
    lock.state() = ProgressState{};
}

inline Medium testVideo(const std::string& file, float length)
{
    Medium medium;
    medium.file = medium.path = file;
    medium.duration = medium.end = length;
    medium.usable = {{0, length}};
    medium.slices = {SliceData{0, length, {0.5f}, {}, {}}};
    return medium;
}

inline Medium testPicture(const std::string& file, bool excluded = false)
{
    Medium medium;
    medium.type = MediumType::Picture;
    medium.file = medium.path = file;
    if (excluded)
        medium.exclusions = {{0, 1}};
    return medium;
}

inline Music testMusic(float length, int sections = 0)
{
    Music music;
    music.sources = {"/music/song.mp3"};
    music.length = length;
    for (int i = 0; i < sections; ++i)
        music.sections.push_back(MusicSection{"Section", i, -1000, 1000, {}});
    return music;
}

// One 20 s video and one picture, music of 60 s in two sections.
inline Project smallTestProject()
{
    Project project;
    project.file = "small.json";
    project.media = {testVideo("/clips/harbour.mp4", 20), testPicture("/pictures/sunset.png")};
    project.music = testMusic(60, 2);
    project.preferences.seed = 17;
    project.video = defaultVideoFormat();
    project.audio = defaultAudioFormat();
    return project;
}
