/*
 * Renders a ProductionOutline and its music analysis as one SVG timeline: a title, a legend, then
 * rows stacked downward for each video track, the transitions with hard cuts, the playback rates,
 * the effects, each sound track and the music sections, with a time axis above them. A Drawing
 * writes row backgrounds and grid lines into one stream and bars, labels and ticks into another,
 * moving a running vertical position down as each row is written. The document is assembled last,
 * once its height is known, with the grid stream first so that it lies under everything else.
 */
#include "host/productionsvg.h"

#include "platform/timelinexml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// Times map onto the space between the label column and the right margin, 1326 pixels wide.
constexpr double kWidth = 1500;
constexpr double kLabelColumn = 150;
constexpr double kRightMargin = 24;
constexpr double kRowGap = 6;
// Roughly what one character of the 10-pixel labels takes.
constexpr double kCharacterWidth = 6;

const char* const kVideoColour = "#4C78A8";
const char* const kPictureColour = "#F58518";
const char* const kColourClipColour = "#9D9D9D";
const char* const kGlobalEffectColour = "#B279A2";
const char* const kClipEffectColour = "#72B7B2";
const char* const kSoundColour = "#88B04B";
const char* const kMusicColour = "#E45756";
const char* const kHardCutColour = "#D62728";
const char* const kRateColour = "#1F3B73";

// Transition kinds get colours in order of appearance; the colour-mix fades
// show their colour.
const char* const kTransitionPalette[] = {"#54A24B", "#EECA3B", "#FF9DA6", "#9D755D", "#BAB0AC", "#17BECF"};

} // namespace

// Names come from the project: a control character in one must not leave
// the drawing malformed.
std::string svgEscaped(const std::string& text)
{
    std::string out;
    appendXmlText(out, text);
    return out;
}

namespace {

std::string number(double value)
{
    char text[32];
    // Coordinates are written with one decimal, so 12.345 becomes "12.3".
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string secondsText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

// "1.5×".
std::string rateText(double rate)
{
    char text[32];
    // Rounding to hundredths and printing with %g drops trailing zeros: 1.456 gives "1.46×", 2
    // gives "2×".
    std::snprintf(text, sizeof text, "%g×", std::round(rate * 100) / 100);
    return text;
}

// "m:ss".
std::string clockLabel(double time)
{
    // The time is rounded to whole seconds first: 75.6 s gives 76, shown as "1:16"; minutes are
    // not split into hours.
    const int whole = static_cast<int>(std::lround(time));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// The file name without its folders and extension.
std::string shortName(const std::string& path)
{
    // Both kinds of slash end a folder: "C:\clips\beach.mov" gives "beach", while a name that
    // starts with its only dot, as ".mov", is kept whole.
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A tick step that gives at most about fifteen ticks.
double tickStep(double length)
{
    // The first step leaving at most fifteen intervals wins: 318 s gives 318 / 30 = 10.6, so 30 s.
    // Past fifteen hours the step is whole hours: 100000 s gives ceil(1.85) = 2 hours.
    const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    for (double step : steps)
        if (length / step <= 15)
            return step;
    return std::ceil(length / 15 / 3600) * 3600;
}

class Drawing {
public:
    // The scale covers span, so sound past the picture's end still fits, and is at least one
    // second, so x() never divides by zero for an empty outline.
    Drawing(const ProductionOutline& outline, const Music& music)
        : outline_(outline), music_(music), length_(std::max(outline.span, 1.0))
    {
    }

    std::string draw(const std::string& title, const std::string& subtitle)
    {
        // Each row writer draws at y_ and then moves y_ below itself, so the call order here is
        // the order of rows on the page.
        header(title, subtitle);
        legend();
        // top_ is where the axis line lies; the 18 pixels above it hold the tick labels that
        // axis() draws last.
        top_ = y_ + 18;
        y_ = top_ + 4;
        for (const OutlineTrack& track : outline_.tracks)
            if (track.kind == TrackKind::Video)
                videoRow(track, ++videoTracks_);
        transitionRow();
        rateRow();
        effectRows();
        soundRows();
        musicSectionRow();
        axis();
        body_ << "</svg>\n";
        std::ostringstream svg;
        svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << number(y_ + 30)
            << "\" viewBox=\"0 0 " << kWidth << " " << number(y_ + 30)
            << "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"10\">\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n"
            << grid_.str() << body_.str();
        return svg.str();
    }

private:
    // Example: with length_ 100, time 50 lands at 150 + 50 × 1326 / 100 = 813.
    double x(double time) const { return kLabelColumn + time * (kWidth - kLabelColumn - kRightMargin) / length_; }
    // Widths never fall below half a pixel, so a zero-length or reversed span still shows as a
    // sliver.
    double width(double start, double stop) const { return std::max(x(stop) - x(start), 0.5); }

    void header(const std::string& title, const std::string& subtitle)
    {
        body_ << "<text x=\"12\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" << svgEscaped(title) << "</text>\n"
              << "<text x=\"12\" y=\"42\" font-size=\"12\" fill=\"#333333\">" << svgEscaped(subtitle) << "</text>\n";
        y_ = 56;
    }

    void swatch(double& at, const std::string& fill, const std::string& label, const char* stroke = "none")
    {
        body_ << "<rect x=\"" << number(at) << "\" y=\"" << number(y_) << "\" width=\"14\" height=\"10\" fill=\""
              << fill << "\" stroke=\"" << stroke << "\"/>"
              << "<text x=\"" << number(at + 18) << "\" y=\"" << number(y_ + 9) << "\">" << svgEscaped(label)
              << "</text>\n";
        // The next swatch starts after this label's estimated width; within 160 pixels of the
        // right edge the legend wraps to a new line.
        at += 26 + static_cast<double>(label.size()) * kCharacterWidth;
        if (at > kWidth - 160) {
            at = 12;
            y_ += 16;
        }
    }

    void legend()
    {
        double at = 12;
        swatch(at, kVideoColour, "video clip");
        swatch(at, kPictureColour, "picture");
        swatch(at, kColourClipColour, "colour clip");
        // The check runs before transitionColour, which records the name, so each kind gets one
        // swatch; colours are fixed here in order of first appearance and the transition row
        // reuses them.
        for (const OutlineComponent& transition : outline_.transitions())
            if (transitionColours_.find(transition.name) == transitionColours_.end())
                swatch(at, transitionColour(transition.name), "transition: " + transition.name, "#555555");
        swatch(at, kHardCutColour, "hard cut");
        swatch(at, kRateColour, "playback rate");
        swatch(at, kGlobalEffectColour, "effect over the production");
        swatch(at, kClipEffectColour, "effect on a clip");
        swatch(at, kSoundColour, "sound of a clip");
        swatch(at, kMusicColour, "music clip");
        y_ += 16;
    }

    std::string transitionColour(const std::string& name)
    {
        auto found = transitionColours_.find(name);
        if (found != transitionColours_.end())
            return found->second;
        std::string colour;
        // "colour fade " is twelve characters, so substr(12) keeps the "#" and hex digits that
        // colourMixName wrote; other kinds cycle through the palette, repeating after six.
        if (name == "black fade")
            colour = "#000000";
        else if (name == "white fade")
            colour = "#FFFFFF";
        else if (name.rfind("colour fade #", 0) == 0)
            colour = name.substr(12);
        else
            colour = kTransitionPalette[paletteUsed_++ % std::size(kTransitionPalette)];
        transitionColours_[name] = colour;
        return colour;
    }

    void rowLabel(const std::string& label, double height, const char* background = "#F4F4F4")
    {
        body_ << "<text x=\"" << number(kLabelColumn - 8) << "\" y=\"" << number(y_ + height / 2 + 4)
              << "\" text-anchor=\"end\" font-size=\"11\">" << svgEscaped(label) << "</text>\n";
        // The background goes into grid_, so it lies under the axis grid lines, written later into
        // the same stream, and under every bar.
        grid_ << "<rect x=\"" << number(kLabelColumn) << "\" y=\"" << number(y_) << "\" width=\""
              << number(kWidth - kLabelColumn - kRightMargin) << "\" height=\"" << number(height)
              << "\" fill=\"" << background << "\"/>\n";
    }

    // A bar over the span, with a tooltip, and its label inside when it fits.
    void bar(double start, double stop, double height, const std::string& fill, const std::string& label,
             const std::string& tooltip, const char* textColour = "#FFFFFF", const char* stroke = "#FFFFFF")
    {
        const double left = x(start);
        const double w = width(start, stop);
        // An outline would cover a bar of a pixel or two.
        body_ << "<rect x=\"" << number(left) << "\" y=\"" << number(y_) << "\" width=\"" << number(w)
              << "\" height=\"" << number(height) << "\" fill=\"" << fill << "\" stroke=\""
              << (w >= 3 ? stroke : "none") << "\" stroke-width=\"0.5\"><title>" << svgEscaped(tooltip)
              << "</title></rect>\n";
        // The label is drawn only when its estimated width plus six pixels is narrower than the
        // bar: ten characters need a bar wider than 66 pixels.
        if (!label.empty() && static_cast<double>(label.size()) * kCharacterWidth + 6 < w)
            body_ << "<text x=\"" << number(left + 3) << "\" y=\"" << number(y_ + height / 2 + 3.5) << "\" fill=\""
                  << textColour << "\">" << svgEscaped(label) << "</text>\n";
    }

    void videoRow(const OutlineTrack& track, int index)
    {
        const double height = 30;
        rowLabel("video track " + std::to_string(index), height);
        for (const OutlineClip& clip : track.clips) {
            // Any clip that is neither video nor picture is drawn in the colour-clip fill.
            const char* fill = clip.kind == ClipKind::Video     ? kVideoColour
                               : clip.kind == ClipKind::Picture ? kPictureColour
                                                                : kColourClipColour;
            const std::string name = clip.name.empty() ? "colour" : shortName(clip.name);
            std::string tooltip = name + "\n" + secondsText(clip.start) + " to " + secondsText(clip.stop);
            // Only video clips show medium times and rate; the rate is a percentage, so 0.5 reads
            // "50.0 %".
            if (clip.kind == ClipKind::Video)
                tooltip += "\nmedium " + secondsText(clip.mediaStart) + " to " + secondsText(clip.mediaStop) +
                           ", rate " + number(clip.rate() * 100) + " %";
            bar(clip.start, clip.stop, height, fill, name, tooltip);
        }
        y_ += height + kRowGap;
    }

    void transitionRow()
    {
        const double height = 18;
        // Darker than the other rows, so that white fades show.
        rowLabel("transitions", height, "#C8C8C8");
        for (const OutlineComponent& transition : outline_.transitions())
            bar(transition.start, transition.stop, height, transitionColour(transition.name), "",
                transition.name + "\n" + secondsText(transition.start) + " to " + secondsText(transition.stop),
                "#FFFFFF", "#555555");
        // Hard cuts are lines across the transition row, drawn after and so over the transition
        // bars.
        for (double cut : outline_.hardCuts())
            body_ << "<line x1=\"" << number(x(cut)) << "\" y1=\"" << number(y_) << "\" x2=\"" << number(x(cut))
                  << "\" y2=\"" << number(y_ + height) << "\" stroke=\"" << kHardCutColour
                  << "\" stroke-width=\"1.5\"><title>hard cut at " << secondsText(cut) << "</title></line>\n";
        y_ += height + kRowGap;
    }

    // The video clips' rates as steps, on a scale from 0 to the fastest (at
    // least twice the normal rate), with the normal rate marked.
    void rateRow()
    {
        const double height = 44;
        rowLabel("playback rate", height);
        // The scale's top is the fastest rate but never below 2, so the normal rate sits at most
        // halfway up. Example: height 44 and fastest 2 put rate 1 at 22 pixels above the bottom.
        double fastest = 2;
        for (const OutlineClip& clip : outline_.clipsOf(ClipKind::Video))
            fastest = std::max(fastest, clip.rate());
        const auto level = [&](double rate) { return y_ + height - rate / fastest * height; };
        // Scale labels for 0, the normal rate and the fastest go in the right margin.
        for (double rate : {0.0, 1.0, fastest}) {
            body_ << "<text x=\"" << number(kWidth - kRightMargin + 2) << "\" y=\"" << number(level(rate) + 3)
                  << "\" font-size=\"9\">" << rateText(rate) << "</text>\n";
        }
        body_ << "<line x1=\"" << number(kLabelColumn) << "\" y1=\"" << number(level(1)) << "\" x2=\""
              << number(kWidth - kRightMargin) << "\" y2=\"" << number(level(1))
              << "\" stroke=\"#999999\" stroke-dasharray=\"4 3\"/>\n";
        // Each video clip is a horizontal step at its rate; a zero-length clip has rate 0 and lies
        // on the bottom.
        for (const OutlineClip& clip : outline_.clipsOf(ClipKind::Video))
            body_ << "<line x1=\"" << number(x(clip.start)) << "\" y1=\"" << number(level(clip.rate()))
                  << "\" x2=\"" << number(x(clip.stop)) << "\" y2=\"" << number(level(clip.rate()))
                  << "\" stroke=\"" << kRateColour << "\" stroke-width=\"2\"><title>"
                  << svgEscaped(shortName(clip.name)) << ": rate " << number(clip.rate() * 100)
                  << " %</title></line>\n";
        y_ += height + kRowGap;
    }

    void effectRows()
    {
        const double height = 16;
        int index = 0;
        // Each global effect gets its own numbered row, while the effects on all tracks' clips
        // share one row and may overlap there.
        for (const OutlineComponent& effect : outline_.globalEffects) {
            rowLabel("effect " + std::to_string(++index) + ": " + effect.name, height);
            bar(effect.start, effect.stop, height, kGlobalEffectColour, effect.name + " over the whole production",
                effect.name + "\n" + secondsText(effect.start) + " to " + secondsText(effect.stop));
            y_ += height + kRowGap;
        }
        rowLabel("effects on clips", height);
        for (const OutlineTrack& track : outline_.tracks)
            for (const OutlineComponent& effect : track.effects)
                bar(effect.start, effect.stop, height, kClipEffectColour, effect.name,
                    effect.name + "\n" + secondsText(effect.start) + " to " + secondsText(effect.stop));
        y_ += height + kRowGap;
    }

    void soundRows()
    {
        int index = 0;
        // Non-video tracks follow in track order; only music tracks are labelled "music" and show
        // clip names inside their bars, and the other sound rows are numbered from 1 on their own.
        for (const OutlineTrack& track : outline_.tracks) {
            if (track.kind == TrackKind::Video)
                continue;
            const bool music = track.kind == TrackKind::Music;
            const double height = music ? 22 : 14;
            rowLabel(music ? "music" : "sound " + std::to_string(++index), height);
            for (const OutlineClip& clip : track.clips)
                bar(clip.start, clip.stop, height, music ? kMusicColour : kSoundColour,
                    music ? clip.name : std::string(),
                    shortName(clip.name) + "\n" + secondsText(clip.start) + " to " + secondsText(clip.stop));
            y_ += height + kRowGap;
        }
    }

    // The sections where the production plays them, and the intensity over
    // them from 0 (bottom) to 1 (top).
    void musicSectionRow()
    {
        // Without sections or intensity samples the row is left out and y_ does not move.
        if (music_.sections.empty() && music_.intensity.empty())
            return;
        const double height = 36;
        rowLabel("music sections", height);
        int index = 0;
        // A section's bar runs from times[0].second to times[5].second; the fills alternate so
        // that neighbouring sections stay apart.
        for (const MusicSection& section : music_.sections)
            bar(section.times[0].second, section.times[5].second, height, index++ % 2 ? "#F2B8B6" : "#F7D4D3",
                section.name,
                section.name + "\n" + secondsText(section.times[0].second) + " to " +
                    secondsText(section.times[5].second),
                "#5A1A19");
        std::string points;
        // Samples past the scale's end are skipped, and values are clamped to 0..1 so the line
        // stays inside its row.
        for (const Sample& sample : music_.intensity)
            if (sample.time <= length_)
                points += number(x(sample.time)) + "," +
                          number(y_ + height - std::clamp(static_cast<double>(sample.value), 0.0, 1.0) * height) +
                          " ";
        if (!points.empty())
            body_ << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"#7F1D1D\" stroke-width=\"1\">"
                  << "<title>music intensity</title></polyline>\n";
        y_ += height + kRowGap;
    }

    // Ticks and their times above the rows, and faint lines through them.
    void axis()
    {
        const double step = tickStep(length_);
        // The small tolerance lets the last tick fall at length_ itself, so a length of 60 with
        // step 5 ends with a "1:00" tick.
        for (double t = 0; t <= length_ + 1e-9; t += step) {
            grid_ << "<line x1=\"" << number(x(t)) << "\" y1=\"" << number(top_) << "\" x2=\"" << number(x(t))
                  << "\" y2=\"" << number(y_) << "\" stroke=\"#DDDDDD\"/>\n";
            body_ << "<line x1=\"" << number(x(t)) << "\" y1=\"" << number(top_ - 4) << "\" x2=\"" << number(x(t))
                  << "\" y2=\"" << number(top_) << "\" stroke=\"#333333\"/>"
                  << "<text x=\"" << number(x(t)) << "\" y=\"" << number(top_ - 7)
                  << "\" text-anchor=\"middle\">" << clockLabel(t) << "</text>\n";
        }
        // The caption gives outline length, the picture's end, while the scale covers span, which
        // runs past it when sound lasts longer.
        body_ << "<line x1=\"" << number(kLabelColumn) << "\" y1=\"" << number(top_) << "\" x2=\""
              << number(kWidth - kRightMargin) << "\" y2=\"" << number(top_) << "\" stroke=\"#333333\"/>\n"
              << "<text x=\"" << number(kLabelColumn) << "\" y=\"" << number(y_ + 16)
              << "\" fill=\"#555555\">time (minutes:seconds); length " << clockLabel(outline_.length) << " ("
              << secondsText(outline_.length) << ")</text>\n";
    }

    const ProductionOutline& outline_;
    const Music& music_;
    double length_;
    double y_ = 0;
    double top_ = 0;
    int videoTracks_ = 0;
    size_t paletteUsed_ = 0;
    std::map<std::string, std::string> transitionColours_;
    std::ostringstream grid_;
    std::ostringstream body_;
};

} // namespace

std::string drawProduction(const ProductionOutline& outline, const Music& music, const std::string& title,
                           const std::string& subtitle)
{
    // A fresh Drawing per call, since its streams, y_ and transition colours keep state while
    // drawing.
    return Drawing(outline, music).draw(title, subtitle);
}
