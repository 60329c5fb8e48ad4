// A style class for the tests: the keep-all base with its sequence stage
// replaced by whatever a test needs (sleep, report, throw), its working values
// in reach, and the small projects the tests drive it with.
#pragma once

#include "host/testhost.h"
#include "platform/comobject.h"
#include "platform/serverexports.h"
#include "style/fullreelstylesbase.h"
#include "style/progress.h"
#include "tests/style/tamblinplugin/tamblin.h"

#include <dlfcn.h>

#include <functional>

class TestStyle : public FullreelStylesBase {
public:
    // Runs as the sequence stage of every construction.
    std::function<void(uint32_t* status)> sequenceStage;

    using FullreelStylesBase::applyShuffle;
    using FullreelStylesBase::maxShotLength;
    using FullreelStylesBase::noEdits;
    using FullreelStylesBase::pictureCount;
    using FullreelStylesBase::targetLength;
    using FullreelStylesBase::timeScale;
    using GenericStyle::effectCount;
    using GenericStyle::mediaSelector;
    using GenericStyle::naturalLength;
    using GenericStyle::transitionCount;
    using GenericStyle::workingShuffle;
    using GenericStyle::workingTimeScale;
    using StyleBase::eventSink;
    using StyleBase::prefFlags;
    using StyleBase::randomSeed;
    using StyleBase::shuffleLevel;
    using StyleBase::styleFolder;
    using StyleBase::timeLine;

protected:
    void buildSequence(MusicDataRef*, VideoDataRef*, std::vector<TimeSlot>&, std::vector<TimeSlot>&,
                       uint32_t* status, UserPrefFlags*, IKXAppInfo*, EffectParamList&, std::vector<FloatPair>&,
                       std::vector<int>&, EffectParamList&) override
    {
        if (sequenceStage)
            sequenceStage(status);
    }
};

// A new style object with one reference, and its class.
struct StyleUnderTest {
    StyleUnderTest()
    {
        createComObject<CComObject<TestStyle>>(nullptr, IID_IKXStyle, reinterpret_cast<void**>(&style));
        object = static_cast<TestStyle*>(style.p);
    }

    IKXMakeStat* makeStat() const { return object; }

    CComPtr<IKXStyle> style;
    TestStyle* object = nullptr;
};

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
