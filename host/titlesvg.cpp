/*
 * Draws a TitleOutline as a standalone SVG. Drawing collects elements in a stream while moving a
 * vertical cursor down, and finish wraps them with the header, style rules and titles once the
 * final height is known. drawTitle fixes the order: one bar per layer spanning the whole length,
 * except the audio bar, which spans its own start and stop. Then come the plot frame, the opacity,
 * height and reveal curves, and last the time axis, whose lines reach up to the top of the bars.
 * Each curve is scaled to its own largest value so all three fit one plot.
 */
#include "host/titlesvg.h"

#include "host/productionsvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Times spread over the width left between the label column and the right margin: 900 − 110 − 24 =
// 766 px for the whole length.
constexpr double kWidth = 900;
constexpr double kLabelColumn = 110;
constexpr double kRightMargin = 24;
constexpr double kBarHeight = 22;
constexpr double kRowGap = 8;
constexpr double kPlotHeight = 140;

const char* const kTextColour = "#4C78A8";
const char* const kEffectColour = "#B279A2";
const char* const kAudioColour = "#88B04B";
const char* const kOpacityColour = "#E45756";
const char* const kHeightColour = "#F58518";
const char* const kRevealColour = "#54A24B";

// Coordinates and tick labels are rounded to one decimal place.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Drops the alpha byte of an AARRGGBB value, so 0xFF336699 gives "#336699".
std::string rgb(uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
    return text;
}

class Drawing {
public:
    // The length is kept at least 0.001 s, so x never divides by zero for a zero-length outline.
    explicit Drawing(double length) : length_(std::max(length, 0.001)) {}

    // Maps seconds to x linearly: with a 10 s length, 5 s gives 110 + 0.5 × 766 = 493.
    double x(double seconds) const { return kLabelColumn + seconds / length_ * (kWidth - kLabelColumn - kRightMargin); }

    // The rectangle is at least 1 px wide, so a range that is empty or runs backwards still shows.
    // Each bar moves the cursor down by 30 px.
    void bar(const std::string& label, const std::string& text, const std::string& colour, double from, double to)
    {
        svg_ << "<text x=\"8\" y=\"" << number(y_ + 15) << "\" class=\"label\">" << svgEscaped(label) << "</text>\n"
             << "<rect x=\"" << number(x(from)) << "\" y=\"" << number(y_) << "\" width=\""
             << number(std::max(1.0, x(to) - x(from))) << "\" height=\"" << kBarHeight << "\" fill=\"" << colour
             << "\" stroke=\"#333\"/>\n"
             << "<text x=\"" << number(x(from) + 6) << "\" y=\"" << number(y_ + 15) << "\" class=\"bar\">"
             << svgEscaped(text) << "</text>\n";
        y_ += kBarHeight + kRowGap;
    }

    // The values as shares of the plot's height: a jump holds the value until
    // the next key, an interpolated key is reached in a straight line.
    void curve(const std::string& name, const std::string& colour, const std::vector<std::pair<double, double>>& keys,
               const std::vector<bool>& interpolated)
    {
        if (keys.empty())
            return;
        std::ostringstream points;
        auto point = [&](double t, double share) {
            points << number(x(t)) << "," << number(plotTop_ + kPlotHeight * (1 - share)) << " ";
        };
        point(keys[0].first, keys[0].second);
        // interpolated needs one entry per key. For a jump key, an extra point at the key's time
        // with the previous value draws a vertical step: keys (0, 0) and (2, 1) without
        // interpolation give points (0, 0), (2, 0), (2, 1).
        for (size_t i = 1; i < keys.size(); ++i) {
            if (!interpolated[i])
                point(keys[i].first, keys[i - 1].second);
            point(keys[i].first, keys[i].second);
        }
        // The last value is held to the end of the outline.
        point(length_, keys.back().second);
        // legends_ counts the curves drawn, so each legend sits 110 px to the right of the
        // previous one, above the plot.
        svg_ << "<polyline points=\"" << points.str() << "\" fill=\"none\" stroke=\"" << colour
             << "\" stroke-width=\"2\"/>\n"
             << "<text x=\"" << number(kLabelColumn + 10 + 110 * legends_++) << "\" y=\"" << number(plotTop_ - 6)
             << "\" class=\"label\" fill=\"" << colour << "\">" << svgEscaped(name) << "</text>\n";
    }

    // Must come after the bars and before any curve, since curves are placed from plotTop_, which
    // stays 0 until this call. It leaves 20 px above the frame for the legends.
    void startPlot()
    {
        plotTop_ = y_ + 20;
        svg_ << "<text x=\"8\" y=\"" << number(plotTop_ + kPlotHeight / 2)
             << "\" class=\"label\">text over time</text>\n"
             << "<rect x=\"" << number(x(0)) << "\" y=\"" << number(plotTop_) << "\" width=\""
             << number(x(length_) - x(0)) << "\" height=\"" << kPlotHeight << "\" fill=\"#F7F7F7\" stroke=\"#CCC\"/>\n";
        y_ = plotTop_ + kPlotHeight + kRowGap;
    }

    void axis()
    {
        // Ticks every second up to 10 s. Beyond that the step is a tenth of the length rounded up,
        // so 25 s gives a step of 3 and ticks at 0, 3, …, 24. The 1e-9 keeps a final tick that
        // equals the length despite rounding in the sum.
        const double step = length_ <= 10 ? 1 : std::ceil(length_ / 10);
        for (double t = 0; t <= length_ + 1e-9; t += step)
            svg_ << "<line x1=\"" << number(x(t)) << "\" y1=\"60\" x2=\"" << number(x(t)) << "\" y2=\"" << number(y_)
                 << "\" stroke=\"#DDD\"/>\n<text x=\"" << number(x(t)) << "\" y=\"" << number(y_ + 14)
                 << "\" class=\"tick\">" << number(t) << " s</text>\n";
        y_ += 24;
    }

    // The SVG height is the cursor's final position, so this is called after everything else is
    // drawn.
    std::string finish(const std::string& title, const std::string& subtitle) const
    {
        std::ostringstream out;
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << number(y_)
            << "\" font-family=\"sans-serif\">\n"
            << "<style>.label{font-size:11px}.bar{font-size:10px;fill:#fff}.tick{font-size:9px;text-anchor:middle}"
               ".title{font-size:15px;font-weight:bold}</style>\n"
            << "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
            << "<text x=\"8\" y=\"22\" class=\"title\">" << svgEscaped(title) << "</text>\n"
            << "<text x=\"8\" y=\"42\" class=\"label\">" << svgEscaped(subtitle) << "</text>\n"
            << svg_.str() << "</svg>\n";
        return out.str();
    }

private:
    double length_;
    // Starts at 60 to leave room for the title at y 22 and the subtitle at y 42.
    double y_ = 60;
    double plotTop_ = 0;
    int legends_ = 0;
    std::ostringstream svg_;
};

// Each table's values as shares of the largest: the opacity as it is, the
// height by its size, the reveal by the characters shown.
double shareOf(const std::string& table, const std::string& value)
{
    // For the reveal, the value's size in bytes less two counts the characters shown, so a
    // seven-byte value gives 5, and values of two bytes or fewer give 0. Other tables use the
    // absolute number, and atof gives 0 for text that is not a number.
    if (table == "TextString")
        return static_cast<double>(value.size() > 2 ? value.size() - 2 : 0);
    return std::fabs(std::atof(value.c_str()));
}

void drawTable(Drawing& drawing, const TitleOutline& outline, const char* table, const char* name, const char* colour)
{
    for (const TitleTable& t : outline.tables) {
        if (t.name != table)
            continue;
        std::vector<std::pair<double, double>> keys;
        std::vector<bool> interpolated;
        double largest = 0;
        for (const TitleKey& key : t.keys)
            largest = std::max(largest, shareOf(table, key.value));
        for (const TitleKey& key : t.keys) {
            keys.push_back({key.time, largest > 0 ? shareOf(table, key.value) / largest : 0});
            interpolated.push_back(key.interpolated);
        }
        drawing.curve(name, colour, keys, interpolated);
    }
}

} // namespace

std::string drawTitle(const TitleOutline& outline, const std::string& title, const std::string& subtitle)
{
    Drawing drawing(outline.length);
    // Without a colour clip the background bar is drawn black.
    const std::string backgroundColour = outline.hasColourClip ? rgb(outline.backgroundColour) : "#000000";
    const std::string source = outline.backgroundSource.empty() ? "" : " " + outline.backgroundSource;
    // The bar's text is the kind followed by the source, and it is empty when no background was
    // read.
    drawing.bar("background", outline.backgroundKind + source, backgroundColour, 0, outline.length);
    if (outline.hasText)
        drawing.bar("text", outline.text, kTextColour, 0, outline.length);
    if (!outline.foreground.empty())
        drawing.bar("foreground", "animation " + outline.foreground, kEffectColour, 0, outline.length);
    for (const std::string& effect : outline.effects)
        drawing.bar("effect", effect, kEffectColour, 0, outline.length);
    if (!outline.audioClip.empty())
        drawing.bar("audio", outline.audioClip, kAudioColour, outline.audioStart, outline.audioStop);
    drawing.startPlot();
    drawTable(drawing, outline, "TextFade", "opacity", kOpacityColour);
    drawTable(drawing, outline, "CharHeight", "height", kHeightColour);
    drawTable(drawing, outline, "TextString", "reveal", kRevealColour);
    drawing.axis();
    return drawing.finish(title, subtitle);
}
