// The host calls the plug-in, and the plug-in calls the host, by position in the
// table of virtual functions: these positions are the binary contract.
#include "hostapi/hostinterfaces.h"
#include "hostapi/styleinterfaces.h"
#include "hostapi/textinterfaces.h"
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// On this ABI a pointer to a virtual member function holds 1 + the byte offset
// of its entry in the table.
template <class Method>
long slotOf(Method method)
{
    // Mirrors the two words of a pointer to member function on this ABI: the function word, then
    // the adjustment added to this before the call.
    struct {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } representation;
    // If the member pointer is not exactly these two words, reading it as this layout would be
    // meaningless, so a different size stops the build instead of giving wrong slots.
    static_assert(sizeof(Method) == sizeof(representation), "not a plain pointer to a member function");
    // memcpy moves the bytes without a cast, since the language allows no cast from a member
    // pointer to an unrelated struct.
    std::memcpy(&representation, &method, sizeof representation);
    // A nonzero adjustment means the method is reached through a base that does not start the
    // object, so its slot would index that base's table rather than the one the other side uses.
    EXPECT_EQ(0, representation.adjustment);
    // Only a virtual method leaves a remainder of 1; a non-virtual one holds a function address,
    // which this check expects to be aligned and so to leave 0.
    EXPECT_EQ(1u, representation.pointer % sizeof(void*)) << "not a virtual function";
    // Integer division drops the 1: with 8-byte pointers an entry at byte offset 24 is stored as
    // 25, and 25 / 8 gives slot 3.
    return static_cast<long>(representation.pointer / sizeof(void*));
}

// One method's position: name is printed when it fails, slot is what slotOf measured, and expected
// is the agreed position.
struct Slot {
    const char* name;
    long slot;
    long expected;
};

// Uses EXPECT rather than ASSERT, so every misplaced method in the list is reported in one run,
// not just the first.
void expectSlots(const std::vector<Slot>& slots)
{
    for (const Slot& s : slots)
        EXPECT_EQ(s.expected, s.slot) << s.name;
}

// Only the listed methods are pinned; the gaps between expected positions belong to entries not
// named here, so adding, removing or reordering any virtual ahead of a listed one moves it and
// fails this test.
TEST(HostInterfaces, DataProcessorOperationsSitAtTheirPositions)
{
    // release is checked through IMusicData as well as through HostObject, so each of those tables
    // is confirmed to keep it at 1.
    expectSlots({
        {"HostObject::release", slotOf(&HostObject::release), 1},
        {"IVideoData::selectSource", slotOf(&IVideoData::selectSource), 3},
        {"IVideoData::sourceCount", slotOf(&IVideoData::sourceCount), 5},
        {"IVideoData::imageCount", slotOf(&IVideoData::imageCount), 7},
        {"IVideoData::sourceNameLength", slotOf(&IVideoData::sourceNameLength), 8},
        {"IVideoData::getSourceName", slotOf(&IVideoData::getSourceName), 9},
        {"IVideoData::sliceCount", slotOf(&IVideoData::sliceCount), 12},
        {"IVideoData::getSlices", slotOf(&IVideoData::getSlices), 13},
        {"IVideoData::shotBoundaryCount", slotOf(&IVideoData::shotBoundaryCount), 14},
        {"IVideoData::getShotBoundaries", slotOf(&IVideoData::getShotBoundaries), 15},
        {"IVideoData::totalDuration", slotOf(&IVideoData::totalDuration), 16},
        {"IVideoData::sourceId", slotOf(&IVideoData::sourceId), 19},
        {"IVideoData::isVideoSource", slotOf(&IVideoData::isVideoSource), 20},
        {"IVideoData::highlightCount", slotOf(&IVideoData::highlightCount), 21},
        {"IVideoData::getHighlights", slotOf(&IVideoData::getHighlights), 22},
        {"IVideoData::usableRangeCount", slotOf(&IVideoData::usableRangeCount), 23},
        {"IVideoData::getUsableRanges", slotOf(&IVideoData::getUsableRanges), 24},
        {"IVideoData::sourceStart", slotOf(&IVideoData::sourceStart), 25},
        {"IVideoData::sourceEnd", slotOf(&IVideoData::sourceEnd), 26},
        {"IVideoData::beginProduction", slotOf(&IVideoData::beginProduction), 28},

        {"IMusicData::release", slotOf(&IMusicData::release), 1},
        {"IMusicData::duration", slotOf(&IMusicData::duration), 4},
        {"IMusicData::setDuration", slotOf(&IMusicData::setDuration), 6},
        {"IMusicData::selectSection", slotOf(&IMusicData::selectSection), 8},
        {"IMusicData::sectionCount", slotOf(&IMusicData::sectionCount), 10},
        {"IMusicData::sectionTag", slotOf(&IMusicData::sectionTag), 11},
        {"IMusicData::sectionNameLength", slotOf(&IMusicData::sectionNameLength), 12},
        {"IMusicData::getSectionName", slotOf(&IMusicData::getSectionName), 13},
        {"IMusicData::tempoCurve", slotOf(&IMusicData::tempoCurve), 16},
        {"IMusicData::cutCandidates", slotOf(&IMusicData::cutCandidates), 18},
        {"IMusicData::eventSeries", slotOf(&IMusicData::eventSeries), 20},
        {"IMusicData::intensity", slotOf(&IMusicData::intensity), 26},
        {"IMusicData::sectionAudioInfo", slotOf(&IMusicData::sectionAudioInfo), 28},
        {"IMusicData::sectionLevels", slotOf(&IMusicData::sectionLevels), 29},
        {"IMusicData::setLevel", slotOf(&IMusicData::setLevel), 32},
        {"IMusicData::applyOption10", slotOf(&IMusicData::applyOption10), 33},
        {"IMusicData::applyOption20", slotOf(&IMusicData::applyOption20), 34},
        {"IMusicData::applyOption100", slotOf(&IMusicData::applyOption100), 35},
        {"IMusicData::setDurationWithoutSections", slotOf(&IMusicData::setDurationWithoutSections), 36},

        {"ITimedData::valueAt", slotOf(&ITimedData::valueAt), 4},
        {"ITimedData::sample", slotOf(&ITimedData::sample), 5},
        {"ITimedData::sampleCount", slotOf(&ITimedData::sampleCount), 6},
        {"ITimedData::getTimes", slotOf(&ITimedData::getTimes), 7},
        {"ITimedData::getValues", slotOf(&ITimedData::getValues), 8},

        {"ISlice::endTime", slotOf(&ISlice::endTime), 3},
        {"ISlice::startTime", slotOf(&ISlice::startTime), 5},
        {"ISlice::shortListCount", slotOf(&ISlice::shortListCount), 9},
        {"ISlice::getShortList", slotOf(&ISlice::getShortList), 10},
        {"ISlice::featureListCount", slotOf(&ISlice::featureListCount), 11},
        {"ISlice::featureCount", slotOf(&ISlice::featureCount), 12},
        {"ISlice::getFeatureList", slotOf(&ISlice::getFeatureList), 13},
        {"ISlice::getFeatures", slotOf(&ISlice::getFeatures), 14},
        {"ISlice::setQueryParam1", slotOf(&ISlice::setQueryParam1), 18},
        {"ISlice::setQueryParam2", slotOf(&ISlice::setQueryParam2), 19},
        {"ISlice::setQueryParam3", slotOf(&ISlice::setQueryParam3), 20},
        {"ISlice::setTimeRange", slotOf(&ISlice::setTimeRange), 21},

        {"IAudioInfo::timePair1", slotOf(&IAudioInfo::timePair1), 3},
        {"IAudioInfo::timePair6", slotOf(&IAudioInfo::timePair6), 8},

        {"IKXInterfaceObjectFactory::newVideoData", slotOf(&IKXInterfaceObjectFactory::newVideoData), 4},
        {"IKXInterfaceObjectFactory::newMusicData", slotOf(&IKXInterfaceObjectFactory::newMusicData), 5},
        {"IKXInterfaceObjectFactory::newSlice", slotOf(&IKXInterfaceObjectFactory::newSlice), 6},
        {"IKXInterfaceObjectFactory::newTimedData", slotOf(&IKXInterfaceObjectFactory::newTimedData), 7},
    });
}

// High positions such as 42 for getMotionMode count every entry before them in the table,
// inherited ones included, so each of those entries has to stay declared and in order.
TEST(HostInterfaces, ComMethodsCalledByPositionSitAtTheirPositions)
{
    expectSlots({
        {"IUserPrefs::getUserLength", slotOf(&IUserPrefs::getUserLength), 6},
        {"IUserPrefs::getShuffleLevel", slotOf(&IUserPrefs::getShuffleLevel), 10},
        {"IUserPrefs::getRandomSeed", slotOf(&IUserPrefs::getRandomSeed), 12},
        {"IUserPrefs::getPreferenceFlags", slotOf(&IUserPrefs::getPreferenceFlags), 17},
        {"ISourceList::getSourceCount", slotOf(&ISourceList::getSourceCount), 3},
        {"ISourceList::getSource", slotOf(&ISourceList::getSource), 4},
        {"IMediaSourceEx::getRotation", slotOf(&IMediaSourceEx::getRotation), 33},
        {"IPictureMotion::getKeyRectCount", slotOf(&IPictureMotion::getKeyRectCount), 38},
        {"IPictureMotion::getKeyRect", slotOf(&IPictureMotion::getKeyRect), 39},
        {"IPictureMotion::getMotionMode", slotOf(&IPictureMotion::getMotionMode), 42},
    });
}

// Expected positions start at 3, after the three IUnknown entries that open every COM interface's
// table, and then follow the method order of the type library.
TEST(HostInterfaces, TypeLibraryInterfacesFollowTheirMethodOrder)
{
    // IKXText2 continues at 21, right after IKXText::RenderText at 20, so its own methods come
    // after the whole of IKXText's table.
    expectSlots({
        {"IKXAppInfo::GetDataDllVersion", slotOf(&IKXAppInfo::GetDataDllVersion), 3},
        {"IKXAppInfo::GetRefMusicDuration", slotOf(&IKXAppInfo::GetRefMusicDuration), 6},
        {"IKXAppInfo::GetRefVideoDuration", slotOf(&IKXAppInfo::GetRefVideoDuration), 7},
        {"IKXAppInfo::GetMediaData", slotOf(&IKXAppInfo::GetMediaData), 8},
        {"IKXAppInfo::GetMusicKDSCVersion", slotOf(&IKXAppInfo::GetMusicKDSCVersion), 10},
        {"IKXMediaData::SetSource", slotOf(&IKXMediaData::SetSource), 3},
        {"IKXMediaData::GetVideoDPHandle", slotOf(&IKXMediaData::GetVideoDPHandle), 10},
        {"IKXMediaData::GetMusicDPHandle", slotOf(&IKXMediaData::GetMusicDPHandle), 11},
        {"IKXMediaData::GetInterfaceObjectFactory", slotOf(&IKXMediaData::GetInterfaceObjectFactory), 12},
        {"IKXMediaSource::SetType", slotOf(&IKXMediaSource::SetType), 3},
        {"IKXMediaSource::GetType", slotOf(&IKXMediaSource::GetType), 4},
        {"IKXMediaSource::GetName", slotOf(&IKXMediaSource::GetName), 8},
        {"IKXMediaSource::GetCountExclusions", slotOf(&IKXMediaSource::GetCountExclusions), 18},
        {"IKXMediaSource::GetHasSync", slotOf(&IKXMediaSource::GetHasSync), 26},
        {"IKXMediaSource::GetEstAnalysisDur", slotOf(&IKXMediaSource::GetEstAnalysisDur), 31},
        {"IKXStyleEvent::Fire", slotOf(&IKXStyleEvent::Fire), 3},

        {"IKXStyle::Initialize", slotOf(&IKXStyle::Initialize), 3},
        {"IKXStyle::ConstructVelvra", slotOf(&IKXStyle::ConstructVelvra), 6},
        {"IKXStyle::ProcessVelvraTimeLine", slotOf(&IKXStyle::ProcessVelvraTimeLine), 8},
        {"IKXStyle::GetStyleDetails", slotOf(&IKXStyle::GetStyleDetails), 13},
        {"IKXStyle::GetShuffle", slotOf(&IKXStyle::GetShuffle), 18},
        {"IKXStyle::CancelConstruction", slotOf(&IKXStyle::CancelConstruction), 21},
        {"IKXMakeStat::GetMakeStat", slotOf(&IKXMakeStat::GetMakeStat), 3},

        {"IKXText::SetTextDurations", slotOf(&IKXText::SetTextDurations), 3},
        {"IKXText::GetInfo", slotOf(&IKXText::GetInfo), 4},
        {"IKXText::SetString", slotOf(&IKXText::SetString), 5},
        {"IKXText::GetString", slotOf(&IKXText::GetString), 6},
        {"IKXText::SetFont", slotOf(&IKXText::SetFont), 7},
        {"IKXText::GetFont", slotOf(&IKXText::GetFont), 8},
        {"IKXText::SetColor", slotOf(&IKXText::SetColor), 9},
        {"IKXText::GetColor", slotOf(&IKXText::GetColor), 10},
        {"IKXText::SetBkColor", slotOf(&IKXText::SetBkColor), 11},
        {"IKXText::GetBkColor", slotOf(&IKXText::GetBkColor), 12},
        {"IKXText::SetImage", slotOf(&IKXText::SetImage), 13},
        {"IKXText::SetVideo", slotOf(&IKXText::SetVideo), 14},
        {"IKXText::SetParamType", slotOf(&IKXText::SetParamType), 15},
        {"IKXText::GetParamType", slotOf(&IKXText::GetParamType), 16},
        {"IKXText::GetDuration", slotOf(&IKXText::GetDuration), 17},
        {"IKXText::ConstructText", slotOf(&IKXText::ConstructText), 18},
        {"IKXText::SetTimelineFormat", slotOf(&IKXText::SetTimelineFormat), 19},
        {"IKXText::RenderText", slotOf(&IKXText::RenderText), 20},
        {"IKXText2::SetLocale", slotOf(&IKXText2::SetLocale), 21},
        {"IKXText2::GetLocale", slotOf(&IKXText2::GetLocale), 22},
        {"IKXText2::GetLocaleList", slotOf(&IKXText2::GetLocaleList), 23},
    });
}

// Records passed across the boundary must have the byte sizes the type library gives them;
// otherwise any field after a mismatch would be read at the wrong offset.
TEST(HostInterfaces, RecordsAndEnumerationsHaveTheTypeLibrarySizes)
{
    EXPECT_EQ(8u, sizeof(_KX_TIME_RANGE));
    // KX_VIDEO_FORMAT at 36 and KX_AUDIO_FORMAT at 12 bytes are pinned, so adding or retyping a
    // field changes the size and fails here.
    EXPECT_EQ(36u, sizeof(KX_VIDEO_FORMAT));
    EXPECT_EQ(12u, sizeof(KX_AUDIO_FORMAT));
    // Each enumeration must occupy 4 bytes; an enum the compiler sized differently would shift
    // whatever follows it in a record.
    EXPECT_EQ(4u, sizeof(_KX_SOURCE_TYPE));
    EXPECT_EQ(4u, sizeof(_KX_VELVRA_MAKE_STATUS));
    EXPECT_EQ(4u, sizeof(_KX_STYLE_CAPABILITY));
    EXPECT_EQ(36u, sizeof(_KX_TEXT_DURATION));
    // slotOf reads the function word as uintptr_t, which only works when that type is as wide as a
    // pointer.
    EXPECT_EQ(sizeof(void*), sizeof(uintptr_t));
}

// Interface identifiers must print as the registry text they are registered under; a single wrong
// byte in a constant would make the two sides ask for different interfaces.
TEST(HostInterfaces, IdentifiersReadAsTheirRegistryText)
{
    const std::pair<GUID, const char*> identifiers[] = {
        {IID_IKXAppInfo, "{0A849838-8CB2-43E2-89F7-482FEE1A87AA}"},
        {IID_IKXMediaData, "{4FA19B92-4649-4F45-B9DA-911270795356}"},
        {IID_IKXMediaSource, "{EE83A5C6-EAE2-4D64-8D3F-A14943B06777}"},
        {IID_IMediaSourceEx, "{EE83A5C7-EAE2-4D64-8D3F-A14943B06777}"},
        {IID_IPictureMotion, "{82706419-1F40-41DB-8C01-34B6352CCB99}"},
        {IID_IUserPrefs, "{0BB6A045-6B58-41F1-BAD2-9D73FB74E506}"},
        {IID_ISourceList, "{B0440532-A8C6-48B3-89AF-CC808A68150A}"},
        {IID_IKXStyleEvent, "{BD15D0EC-941D-4F3F-B283-EDDAE02E8983}"},
        {IID_IKXStyle, "{28122E12-6C9A-46DF-BE10-940E21A12237}"},
        {IID_IKXMakeStat, "{F19E331C-8097-4049-94D1-6F973A89DA4B}"},
        {IID_IKXText, "{F7B7F728-B92A-4196-91B8-BE3A2FA42CA5}"},
        {IID_IKXText2, "{45CA8DC3-5317-4A86-8555-378819B2F1E7}"},
    };
    // guidToText is expected to give the uppercase, braced, hyphenated form written in the table
    // above.
    for (const auto& [iid, text] : identifiers)
        EXPECT_EQ(text, guidToText(iid));
    // uuidof must find the same identifier from the type alone as the named constant gives, since
    // either can be used to ask for the interface.
    EXPECT_EQ(IID_IPictureMotion, uuidof<IPictureMotion>());
}

} // namespace
