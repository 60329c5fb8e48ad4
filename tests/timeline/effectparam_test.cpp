/*
 * Tests the effect and transition parameter classes and the host component table: each transition
 * kind's name and component identifier, how clones keep them and stay separate, what the base
 * class does, and how applyToTimeline passes its draft flag on to applyProperties.
 */
#include "timeline/clsids.h"
#include "timeline/effectparam.h"
#include "timeline/hostcomponents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using destl::EffectParam;
using destl::TransParam;

// The kinds 17 and -1 fall back to NONE with no identifier, and every TransParam counts as a
// transition whatever its kind; a clone reached through the base pointer must keep all three.
TEST(TransParam, KindsNameTheirComponents)
{
    struct Case {
        int kind;
        const char* name;
        const char16_t* clsid;
    } cases[] = {
        {0, "CUT", u""},
        {1, "TRANSITION", u""},
        {2, "BLINDS", u"{00C429C0-0BA9-11d2-A484-00C04F8EFB69}"},
        {3, "COMPOSITOR", u"{BB44391D-6ABD-422f-9E2E-385C9DFF51FC}"},
        {4, "FADE", u"{16B280C5-EE70-11D1-9066-00C04FD9189D}"},
        {5, "IRIS", u"{3F69F351-0379-11D2-A484-00C04F8EFB69}"},
        {6, "KEY", u"{C5B19592-145E-11D3-9F04-006008039E37}"},
        {7, "PIXELATE", u"{4CCEA634-FBE0-11d1-906A-00C04FD9189D}"},
        {8, "RADIAL_WIPE", u"{424B71AF-0695-11D2-A484-00C04F8EFB69}"},
        {9, "SLIDE", u"{810E402F-056B-11D2-A484-00C04F8EFB69}"},
        {10, "SPIRAL", u"{ACA97E00-0C7D-11D2-A484-00C04F8EFB69}"},
        {11, "STRETCH", u"{7658F2A2-0A83-11d2-A484-00C04F8EFB69}"},
        {12, "WHEEL", u"{5AE1DAE0-1461-11D2-A484-00C04F8EFB69}"},
        {13, "WIPE", u"{DE75D012-7A65-11D2-8CEA-00A0C9441E20}"},
        {14, "ZIGZAG", u"{E6E73D20-0C8A-11D2-A484-00C04F8EFB69}"},
        {15, "BARN", u"{C3BDF740-0B58-11d2-A484-00C04F8EFB69}"},
        {16, "INSET", u"{93073C40-0BA5-11D2-A484-00C04F8EFB69}"},
        {17, "NONE", u""},
        {-1, "NONE", u""},
    };
    for (const Case& c : cases) {
        TransParam param(c.kind);
        EXPECT_EQ(c.name, param.getName()) << c.kind;
        EXPECT_EQ(std::u16string(c.clsid), param.getClsid()) << c.kind;
        EXPECT_TRUE(param.isTransition()) << c.kind;
        std::unique_ptr<EffectParam> copy = param.clone();
        EXPECT_EQ(c.name, copy->getName()) << c.kind;
        EXPECT_EQ(std::u16string(c.clsid), copy->getClsid()) << c.kind;
        EXPECT_TRUE(copy->isTransition()) << c.kind;
    }
}

// The base applyProperties and applyToTimeline both return E_NOTIMPL, and here they are called
// with null timeline and node pointers.
TEST(EffectParam, TheBaseNamesNothingAndWritesNothing)
{
    EffectParam param;
    EXPECT_EQ("NONE", param.getName());
    EXPECT_TRUE(param.getClsid().empty());
    EXPECT_FALSE(param.isTransition());
    EXPECT_EQ(E_NOTIMPL, param.applyProperties(nullptr, nullptr, false));
    EXPECT_EQ(E_NOTIMPL, param.applyToTimeline(nullptr, nullptr, nullptr, RenderSettings{true, -1}));
    EXPECT_EQ("NONE", param.clone()->getName());
}

// Records the draft flag that reaches applyProperties.
class DraftProbe final : public EffectParam {
public:
    std::unique_ptr<EffectParam> clone() const override { return std::unique_ptr<EffectParam>(new DraftProbe(*this)); }
    // Returns S_FALSE so the test can tell that applyToTimeline handed back this method's result.
    HRESULT applyProperties(IAMTimeline*, IAMTimelineObj*, bool draft) override
    {
        drafts.push_back(draft);
        return S_FALSE;
    }
    std::vector<bool> drafts;
};

// A RenderSettings whose first field is true reaches applyProperties as draft true, and false as
// false, in call order.
TEST(EffectParam, WritingPassesThePreviewFlagAsDraft)
{
    DraftProbe probe;
    EXPECT_EQ(S_FALSE, probe.applyToTimeline(nullptr, nullptr, nullptr, RenderSettings{true, -1}));
    EXPECT_EQ(S_FALSE, probe.applyToTimeline(nullptr, nullptr, nullptr, RenderSettings{false, 1}));
    EXPECT_EQ((std::vector<bool>{true, false}), probe.drafts);
}

// Keys added to the clone's widthKeys and styleKeys must not show in the original, so the clone
// holds its own key vectors.
TEST(TransParam, ClonesAreIndependent)
{
    TransParam original(TransParam::COMPOSITOR);
    original.widthKeys.push_back(ParamKey<LONG>{false, 0, 160});
    std::unique_ptr<EffectParam> copy = original.clone();
    auto* transition = dynamic_cast<TransParam*>(copy.get());
    ASSERT_NE(nullptr, transition);
    ASSERT_EQ(1u, transition->widthKeys.size());
    transition->widthKeys.push_back(ParamKey<LONG>{true, 10, 320});
    transition->styleKeys.push_back(ParamKey<CComBSTR>{false, 0, CComBSTR(u"X")});
    EXPECT_EQ(1u, original.widthKeys.size());
    EXPECT_TRUE(original.styleKeys.empty());
}

} // namespace

namespace {

// Parses the identifier text from the host table and compares it with CLSID_MultiEffect, so the
// text and the constant must name the same component.
TEST(HostComponents, TheWrittenIdentifierTextNamesTheTablesComponent)
{
    CLSID written = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromString(hostfx::kMultiEffectClsid, &written));
    EXPECT_EQ(CLSID_MultiEffect, written);
}

} // namespace
