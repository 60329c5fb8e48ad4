/*
 * Walks a timeline with a visitor and fills a TitleOutline from the nodes in the order the walk
 * meets them. A group node decides whether the sources and effects after it are read as audio.
 * Video sources set the length and the background. Video effects are sorted by whether a text
 * effect has already been read: effects before it name the background, and effects after it become
 * the foreground animation or join the list of effects. The outline is filled in place rather than
 * cleared, and the walk's HRESULT is returned.
 */
#include "host/titleoutline.h"

#include "host/productionoutline.h"
#include "platform/timelinewalk.h"
#include "platform/widestring.h"
#include "timeline/clsids.h"
#include "timeline/hostcomponents.h"

#include <cstdlib>
#include <set>

namespace {

// The text effect's animated properties.
const std::set<std::string> kAnimationTables = {"TextFade",   "CharHeight",  "TextString",  "TextColorR", "TextColorG",
                                                "TextColorB", "BkgndColorR", "BkgndColorG", "BkgndColorB"};

// Parses a decimal property value and truncates it to 32 bits, so "4278190080" keeps all of
// 0xFF000000; strtoll stops at the first non-digit and gives 0 for text with no leading number.
uint32_t number(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

class TitleReader : public TimelineVisitor {
public:
    explicit TitleReader(TitleOutline& outline) : outline_(outline) {}

    void visitTimeline(double) override {}

    void enterNode(const TimelineNodeRecord& node) override
    {
        // The audio flag is set only by group nodes and holds until the next group, so every
        // source and effect after an audio group's node is read as audio; effects under audio are
        // skipped.
        if (node.type == TIMELINE_MAJOR_TYPE_GROUP)
            audio_ = node.mediaType.majortype == MEDIATYPE_Audio;
        else if (node.type == TIMELINE_MAJOR_TYPE_SOURCE)
            audio_ ? readAudioClip(node) : readClip(node);
        else if (node.type == TIMELINE_MAJOR_TYPE_EFFECT && !audio_)
            readEffect(node);
    }
    void leaveNode(const TimelineNodeRecord&) override {}

private:
    void readClip(const TimelineNodeRecord& node)
    {
        // The length is the latest stop of any video clip read so far, so clips ending at 4 s and
        // 6 s give 6 s.
        outline_.length = std::max(outline_.length, tickSeconds(node.stop));
        // A colour source also records its colour and sets hasColourClip, which lets the report
        // add "over colour" to a picture, video or stack read later.
        if (node.subObject == CLSID_ColorSource) {
            outline_.hasColourClip = true;
            outline_.backgroundColour = number(propertyValue(node, hostfx::kColor));
            background("colour", "");
        } else {
            background("video", node.mediaName);
        }
    }

    // Only one audio clip is kept, so a later audio source replaces the file and times of an
    // earlier one.
    void readAudioClip(const TimelineNodeRecord& node)
    {
        outline_.audioClip = node.mediaName;
        outline_.audioStart = tickSeconds(node.start);
        outline_.audioStop = tickSeconds(node.stop);
    }

    // Before the text effect is read, picture and animation effects replace the background and
    // other effects grow the effect stack. After it, an animation becomes the foreground, where
    // the last one wins, and any other effect is appended to the effects.
    void readEffect(const TimelineNodeRecord& node)
    {
        if (node.subObject == CLSID_TextEffect) {
            readText(node);
        } else if (!outline_.hasText) {
            if (node.subObject == CLSID_PictureEffect)
                background("picture", propertyValue(node, hostfx::kPictureFile));
            else if (node.subObject == CLSID_AnimationPlayer)
                background("animation", propertyValue(node, hostfx::kTeskFile));
            else
                stackedBackground(componentName(node));
        } else if (node.subObject == CLSID_AnimationPlayer) {
            outline_.foreground = propertyValue(node, hostfx::kTeskFile);
        } else {
            outline_.effects.push_back(componentName(node));
        }
    }

    // Takes the font and colour from the effect's properties. It then copies each property named
    // in kAnimationTables into a table whose key times are in seconds, in the order the properties
    // are listed.
    void readText(const TimelineNodeRecord& node)
    {
        outline_.hasText = true;
        outline_.font = propertyValue(node, hostfx::kFontSetting);
        outline_.textColour = number(propertyValue(node, u"TextColor"));
        for (const TimelinePropertyRecord& property : node.properties) {
            // Only the animated properties of the set become tables.
            if (!kAnimationTables.count(property.name))
                continue;
            // The text's constant value and its reveal share one name: the
            // reveal is the one with keys after the start.
            if (property.name == wideToUtf8(hostfx::kTextString) && property.keys.size() == 1) {
                outline_.text = property.keys.front().value;
                continue;
            }
            TitleTable table{property.name, {}};
            for (const TimelineKeyRecord& key : property.keys)
                table.keys.push_back({tickSeconds(key.time), key.value, key.interp == DEXTERF_INTERPOLATE});
            outline_.tables.push_back(table);
        }
        // With a reveal, the text is what the reveal ends on.
        if (outline_.text.empty())
            for (const TitleTable& table : outline_.tables)
                if (table.name == wideToUtf8(hostfx::kTextString) && !table.keys.empty())
                    outline_.text = table.keys.back().value;
    }

    // A clip or effect of the background: the last one read names it.
    void background(const char* kind, const std::string& source)
    {
        outline_.backgroundKind = kind;
        outline_.backgroundSource = source;
    }

    // The effects of a stack follow one another over the colour clip.
    void stackedBackground(const std::string& name)
    {
        // Unknown effects in a row join into one comma-separated source, so "Blur" then "Glow"
        // gives "Blur, Glow". A picture or animation read between them starts a new background,
        // and the stack restarts after it.
        if (outline_.backgroundKind == "effect stack")
            outline_.backgroundSource += ", " + name;
        else
            background("effect stack", name);
    }

    TitleOutline& outline_;
    // Starts false, so sources met before any group node are read as video.
    bool audio_ = false;
};

} // namespace

// The reader fills the outline as the walk enters each node, and the walk's result is returned as
// it comes.
HRESULT outlineTitle(IAMTimeline* timeline, TitleOutline& outline)
{
    TitleReader reader(outline);
    return walkTimeline(timeline, reader);
}
