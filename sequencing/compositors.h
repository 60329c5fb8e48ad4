// Compositors: each places its kind of effect on a finished sequence of
// segments. Given the production's cut segments and the source selection of
// each, a compositor appends to the placed effects, which it never clears.
#pragma once

#include "hostapi/hostrefs.h"
#include "timeline/worklists.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace effects {

class Compositor {
public:
    Compositor();
    virtual ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Without cut segments there is no production, and nothing is placed.
    virtual void compose(IKXAppInfo* appInfo, WorkLists& lists) = 0;

    // Templates accumulate, in the order added; an empty one places nothing.
    void addTemplate(boost::shared_ptr<destl::EffectParam> effect);
    // For a caller that hands its templates anew at every construction.
    void clearTemplates();

protected:
    static void appendEffect(WorkLists& lists, boost::shared_ptr<destl::EffectParam> effect, float start, float end,
                             int clip);

    EffectParamList templates;
};

// One template per segment, the templates taken in turn.
class FlatComp : public Compositor {
public:
    void compose(IKXAppInfo* appInfo, WorkLists& lists) override;
};

// Every template once over the whole production.
class GlobalComp : public Compositor {
public:
    void compose(IKXAppInfo* appInfo, WorkLists& lists) override;
};

// A clone of a template on each kept music peak, rising to the peak and
// decaying after it.
class DecayComp : public Compositor {
public:
    DecayComp();

    void compose(IKXAppInfo* appInfo, WorkLists& lists) override;

protected:
    // Bit 0: templates picked at random; bits 2 to 4: the music event series.
    int flags = 262;
    // Peaks per minute of music to keep.
    double rate = 45.0;
    // Half-width in seconds of the local-maximum test.
    float window = 0.2f;
    // For templates that are no decaying effect.
    float defaultLength = 1.0f;
    float defaultPeakFraction = 0.0f;
};

// A short effect on each kept music peak: the template itself, shared.
class OneOffComp : public Compositor {
public:
    OneOffComp();

    void compose(IKXAppInfo* appInfo, WorkLists& lists) override;

    // Peaks per minute.
    void setRate(double peaksPerMinute) { rate = peaksPerMinute; }

protected:
    int flags = 265;
    double rate = 30.0;
};

// ---------------------------------------------------------------------------
// Music peaks.

struct Peak {
    float time;
    float strength;
};

// Greater strength first.
struct PeakByStrength {
    bool operator()(const Peak& a, const Peak& b) const { return a.strength > b.strength; }
};

// Earlier time first.
struct PeakByTime {
    bool operator()(const Peak& a, const Peak& b) const { return a.time < b.time; }
};

// The local maxima of the application's music event series of the kind (4 the
// scored cut candidates, 16 the intensity, any other the host's further
// events) within `window` seconds either side, the `rate` strongest per minute
// of their span (at least one), in time order. None without music data or
// events. Every sample's value gets a jitter under 0.001 from the C runtime
// generator first, so equal values part.
void pickMusicPeaks(IKXAppInfo* appInfo, int seriesKind, float rate, float window, std::vector<Peak>& peaks);

} // namespace effects
