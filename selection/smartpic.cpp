/*
 * Picks which pictures fill a number of picture places when there are more pictures than places.
 * Each picture file is read once into a small thumbnail and scored for brightness, contrast and a
 * pair of colour-coherence histograms; scores are kept by file name. The host adds a large bonus
 * to pictures whose motion mode is the key-rectangle mode. A dynamic programme then picks the
 * required count in the notes' order, weighing quality, colour distance between consecutive picks
 * and the gaps between their positions.
 */
#include "selection/smartpic.h"

#include "platform/comptr.h"
#include "utils/stringutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// What a pixel reads as before (and unless) the thumbnail gives it.
constexpr Gdiplus::ARGB kOpaqueBlack = 0xFF000000;

// Brightness: the share of pixels whose integer luma exceeds the threshold,
// full marks from the full share on.
constexpr float kLumaThreshold = 114.75f;
// Below the full share the score is 5 × share, which meets 1 exactly there: a share of 0.1 scores
// 0.5.
constexpr float kFullBrightShare = 0.2f;
// Contrast: the mean absolute deviation per channel giving full marks.
constexpr float kFullContrast = 35.0f;

// The programme's weights.
constexpr float kQualityWeight = 0.3f;
constexpr float kDistanceWeight = 0.5f;
constexpr float kGapWeight = 1.0f;
// Incoherent counts weigh three times the coherent ones in the distance between two pictures.
constexpr int kIncoherentWeight = 3;
// A picture the user gave key rectangles (motion mode 3) is always taken.
constexpr LONG kKeyRectangleMode = 3;
// Added to every chain value whose last pick is that picture, row 0 included.
constexpr float kMarkedBonus = 10000.0f;
constexpr LONG kVideosAndPictures = KX_SOURCE_TYPE_VIDEO | KX_SOURCE_TYPE_IMAGE;

struct ImageDisposer {
    void operator()(Gdiplus::GpImage* image) const { Gdiplus::GdipDisposeImage(image); }
};
using ImagePtr = std::unique_ptr<Gdiplus::GpImage, ImageDisposer>;

// Red sits in bits 16–23 of the ARGB value, green in 8–15, blue in 0–7; e.g. 0xFF336699 gives red
// 0x33.
int red(Gdiplus::ARGB pixel)
{
    return static_cast<int>((pixel >> 16) & 0xFF);
}

int green(Gdiplus::ARGB pixel)
{
    return static_cast<int>((pixel >> 8) & 0xFF);
}

int blue(Gdiplus::ARGB pixel)
{
    return static_cast<int>(pixel & 0xFF);
}

} // namespace

SmartPic::SmartPic()
{
    // Every GDI+ call of this object comes after this startup; the token is kept for the shutdown
    // in the destructor.
    Gdiplus::GdiplusStartup(&token_, &startupInput_, nullptr);
}

SmartPic::~SmartPic()
{
    Gdiplus::GdiplusShutdown(token_);
}

void SmartPic::selectPictures(std::vector<int>& chosen, int count, const std::vector<PictureNote>& notes,
                              IKXAppInfo* appInfo)
{
    chosen.clear();
    const int n = static_cast<int>(notes.size());
    if (count <= 0)
        return;
    // With places for all, every picture is taken in note order and nothing is read or scored.
    if (count >= n) {
        for (const PictureNote& note : notes)
            chosen.push_back(note.sourceIndex);
        return;
    }
    // scores_ and bonuses_ are indexed by note position, which is what chooseByDP's columns stand
    // for; both are rebuilt on each call.
    scores_.clear();
    for (const PictureNote& note : notes)
        scores_.push_back(scoreOfFile(note.fileName));
    bonuses_.clear();
    for (const PictureNote& note : notes)
        bonuses_.push_back(hostBonus(appInfo, note.sourceIndex));

    std::vector<int> positions;
    // Each pick's predecessor lies at an earlier column, so positions come back ascending and the
    // chosen source indices keep the notes' order.
    chooseByDP(positions, n, count);
    for (int position : positions)
        chosen.push_back(notes[static_cast<size_t>(position)].sourceIndex);
}

const SmartPic::PictureScore& SmartPic::scoreOfFile(const std::string& fileName)
{
    // A file already scored is not read again; the cache lasts across calls.
    const auto known = scoresByFile_.find(fileName);
    if (known != scoresByFile_.end())
        return known->second;
    return scoresByFile_.emplace(fileName, scoreThumbnail(readThumbnail(fileName))).first->second;
}

// ---------------------------------------------------------------------------

SmartPic::Thumbnail SmartPic::readThumbnail(const std::string& fileName) const
{
    Thumbnail pixels;
    pixels.fill(kOpaqueBlack);
    const std::u16string path = StringUtil().toWide(fileName);
    Gdiplus::GpBitmap* loaded = nullptr;
    Gdiplus::GdipCreateBitmapFromFile(path.c_str(), &loaded);
    const ImagePtr bitmap(loaded);
    Gdiplus::GpImage* scaled = nullptr;
    // The image is scaled to the thumbnail size, and its pixels are copied row by row into index y
    // × width + x.
    Gdiplus::GdipGetImageThumbnail(bitmap.get(), kThumbWidth, kThumbHeight, &scaled, nullptr, nullptr);
    const ImagePtr thumbnail(scaled);
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
            Gdiplus::GdipBitmapGetPixel(thumbnail.get(), x, y, &pixels[static_cast<size_t>(y * kThumbWidth + x)]);
    return pixels;
}

SmartPic::PictureScore SmartPic::scoreThumbnail(const Thumbnail& thumbnail)
{
    PictureScore score;
    computeCoherenceHistograms(score.coherent, score.incoherent, thumbnail);
    score.brightness = brightnessScore(thumbnail);
    score.contrast = contrastScore(thumbnail);
    return score;
}

// Keeps the top two bits of each channel, giving 64 bins: red 200, green 100, blue 30 give 3 << 4
// | 1 << 2 | 0 = 52.
int SmartPic::colourBin(Gdiplus::ARGB pixel)
{
    return (red(pixel) >> 6) << 4 | (green(pixel) >> 6) << 2 | (blue(pixel) >> 6);
}

void SmartPic::computeCoherenceHistograms(Histogram& coherent, Histogram& incoherent, const Thumbnail& thumbnail)
{
    coherent.fill(0);
    incoherent.fill(0);
    for (int y = 0; y < kThumbHeight; ++y) {
        for (int x = 0; x < kThumbWidth; ++x) {
            const int bin = colourBin(thumbnail[static_cast<size_t>(y * kThumbWidth + x)]);
            Histogram& counts = isCoherentPixel(thumbnail, y, x, bin) ? coherent : incoherent;
            ++counts[static_cast<size_t>(bin)];
        }
    }
}

// A pixel is coherent only when it and all eight neighbours share its bin; a neighbour outside the
// thumbnail makes it incoherent, so every border pixel is incoherent.
bool SmartPic::isCoherentPixel(const Thumbnail& thumbnail, int y, int x, int bin)
{
    for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
            if (ny < 0 || ny >= kThumbHeight || nx < 0 || nx >= kThumbWidth)
                return false;
            if (colourBin(thumbnail[static_cast<size_t>(ny * kThumbWidth + nx)]) != bin)
                return false;
        }
    }
    return true;
}

float SmartPic::brightnessScore(const Thumbnail& thumbnail)
{
    int bright = 0;
    for (Gdiplus::ARGB pixel : thumbnail) {
        // Luma is truncated to an integer before the comparison, so 114.9 becomes 114 and does not
        // count; 115 and above do.
        const int luma =
            static_cast<int>(0.3f * static_cast<float>(red(pixel)) + 0.59f * static_cast<float>(green(pixel)) +
                             0.11f * static_cast<float>(blue(pixel)));
        if (static_cast<float>(luma) > kLumaThreshold)
            ++bright;
    }
    const float share = static_cast<float>(bright) / static_cast<float>(kThumbPixels);
    return share >= kFullBrightShare ? 1.0f : 5.0f * share;
}

float SmartPic::contrastScore(const Thumbnail& thumbnail)
{
    int sums[3] = {0, 0, 0};
    for (Gdiplus::ARGB pixel : thumbnail) {
        sums[0] += red(pixel);
        sums[1] += green(pixel);
        sums[2] += blue(pixel);
    }
    const float meanRed = static_cast<float>(sums[0]) / static_cast<float>(kThumbPixels);
    const float meanGreen = static_cast<float>(sums[1]) / static_cast<float>(kThumbPixels);
    const float meanBlue = static_cast<float>(sums[2]) / static_cast<float>(kThumbPixels);
    int deviation = 0;
    for (Gdiplus::ARGB pixel : thumbnail)
        deviation += std::abs(static_cast<int>(static_cast<float>(red(pixel)) - meanRed)) +
                     std::abs(static_cast<int>(static_cast<float>(green(pixel)) - meanGreen)) +
                     std::abs(static_cast<int>(static_cast<float>(blue(pixel)) - meanBlue));
    // Each channel's deviation was truncated before summing; the mean over channels and pixels
    // scores 0.5 at 17.5 and 1 from 35 on.
    const float meanDeviation = static_cast<float>(deviation) / static_cast<float>(3 * kThumbPixels);
    return meanDeviation >= kFullContrast ? 1.0f : meanDeviation / kFullContrast;
}

int SmartPic::histogramDistance(const Histogram& a, const Histogram& b)
{
    int sum = 0;
    for (size_t bin = 0; bin < a.size(); ++bin)
        sum += std::abs(a[bin] - b[bin]);
    return sum;
}

// ---------------------------------------------------------------------------

float SmartPic::quality(int picture) const
{
    const PictureScore& score = scores_[static_cast<size_t>(picture)];
    // The weaker measure decides: brightness 1 and contrast 0.4 give 0.4.
    return std::min(score.brightness, score.contrast);
}

float SmartPic::distance(int j, int k) const
{
    const PictureScore& a = scores_[static_cast<size_t>(j)];
    const PictureScore& b = scores_[static_cast<size_t>(k)];
    return static_cast<float>(histogramDistance(a.coherent, b.coherent) +
                              kIncoherentWeight * histogramDistance(a.incoherent, b.incoherent));
}

float SmartPic::gapScore(int j, int k)
{
    // Grows ever more slowly with the gap: gaps 1, 4 and 9 give 1, 2 and 3.
    return std::sqrt(static_cast<float>(j - k));
}

float SmartPic::hostBonus(IKXAppInfo* appInfo, int sourceIndex) const
{
    // A failed query, a missing source or a missing motion interface gives no bonus.
    CComQIPtr<ISourceList> sources(appInfo);
    if (!sources)
        return 0.0f;
    CComPtr<IKXMediaSource> source;
    if (FAILED(sources->getSource(kVideosAndPictures, sourceIndex, &source)) || !source)
        return 0.0f;
    CComQIPtr<IPictureMotion> motion(source.p);
    LONG mode = 0;
    if (!motion || FAILED(motion->getMotionMode(&mode)))
        return 0.0f;
    return mode == kKeyRectangleMode ? kMarkedBonus : 0.0f;
}

// Row i holds the best chains of i + 1 picks ending at each column; the
// columns are filled in ascending order, each row of a column from the row
// before at earlier columns, so the distances of one column to the earlier
// ones are measured once. Each value is summed in one order: half the
// distance, the chain before, the gap, the quality share, the bonus.
void SmartPic::chooseByDP(std::vector<int>& positions, int n, int k) const
{
    struct Cell {
        int back = -1;
        float value = 0.0f;
    };
    // One cell per row and column, row-major; a cell never filled keeps back -1 and value 0.
    std::vector<Cell> table(static_cast<size_t>(k) * static_cast<size_t>(n));
    auto cell = [&](int row, int column) -> Cell& {
        return table[static_cast<size_t>(row) * static_cast<size_t>(n) + static_cast<size_t>(column)];
    };
    for (int j = 0; j < n; ++j)
        cell(0, j).value = kQualityWeight * quality(j) + bonuses_[static_cast<size_t>(j)];

    std::vector<float> gaps(static_cast<size_t>(n));
    // gaps[d] is the term for two picks d positions apart; index 0 is never read, as picks are
    // distinct.
    for (int gap = 1; gap < n; ++gap)
        gaps[static_cast<size_t>(gap)] = kGapWeight * gapScore(gap, 0);
    std::vector<float> distances(static_cast<size_t>(n));
    for (int j = 1; j < n; ++j) {
        // Row i reaches the columns i .. n - k + i.
        const int firstRow = std::max(1, j - (n - k));
        // With n = 5 and k = 3, column 1 fills only row 1 and column 4 only row 2, since every
        // later pick needs a column of its own.
        const int lastRow = std::min(k - 1, j);
        if (firstRow > lastRow)
            continue;
        // Covers every predecessor any filled row of this column may use, from firstRow - 1 up to
        // j - 1, measured once.
        for (int before = firstRow - 1; before < j; ++before)
            distances[static_cast<size_t>(before)] = kDistanceWeight * distance(j, before);
        const float own = kQualityWeight * quality(j);
        const float bonus = bonuses_[static_cast<size_t>(j)];
        for (int i = firstRow; i <= lastRow; ++i) {
            // Starts at value 0 with no predecessor; only a strictly greater value replaces it, so
            // among equal values the earliest predecessor wins.
            Cell best;
            for (int before = i - 1; before < j; ++before) {
                const float value = distances[static_cast<size_t>(before)] + cell(i - 1, before).value +
                                    gaps[static_cast<size_t>(j - before)] + own + bonus;
                if (value > best.value) {
                    best.value = value;
                    best.back = before;
                }
            }
            cell(i, j) = best;
        }
    }

    // The last pick may sit in columns k - 1 .. n - 1; among equal values the first wins.
    int last = k - 1;
    for (int j = k; j < n; ++j)
        if (cell(k - 1, j).value > cell(k - 1, last).value)
            last = j;
    positions.assign(static_cast<size_t>(k), 0);
    positions.back() = last;
    // Every chain value exceeds 0 (each gap adds at least 1), so every cell a
    // chain passes through has its predecessor.
    for (int i = k - 2; i >= 0; --i)
        positions[static_cast<size_t>(i)] = cell(i + 1, positions[static_cast<size_t>(i) + 1]).back;
}
