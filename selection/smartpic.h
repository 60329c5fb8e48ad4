// Picture scoring: chooses K of N pictures for the picture places of one pass,
// keeping the user's order, so that each pick is bright and contrasty,
// consecutive picks differ in colour make-up, the picks spread over the list,
// and every picture the host marks (the user gave it key rectangles) is taken.
//
// Every picture is scored on its 40 x 30 thumbnail, whatever its size: a
// picture that cannot be read scores as an all-black one. A scorer reads each
// distinct file (by the name the host gives) once in its life, however many
// notes name it: the imaging layer measures the file from its header when it
// opens it and decodes its pixels once for the thumbnail. The media selector
// keeps one scorer for a construction. The choice is a
// dynamic programme over K rows and N columns, its values summed in single
// precision in a fixed order, of equal values the earliest predecessor and
// the earliest last pick winning.
//
// What the caller cannot be trusted to guarantee (1 <= K < N) is settled: K of
// 0 or less chooses none, K of N or more chooses every picture, neither with a
// picture read or a host call made. A host without ISourceList, or any host
// call that fails, gives that picture no bonus; every interface obtained is
// released.
#pragma once

#include "hostapi/hostinterfaces.h"
#include "platform/imaging.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// A picture as the media selector collects it.
struct PictureNote {
    std::string fileName;
    int sourceIndex;
};

class SmartPic {
public:
    static constexpr int kThumbWidth = 40;
    static constexpr int kThumbHeight = 30;
    static constexpr int kThumbPixels = kThumbWidth * kThumbHeight;
    static constexpr int kBins = 64;

    // 32-bit ARGB pixels, row after row.
    using Thumbnail = std::array<Gdiplus::ARGB, kThumbPixels>;
    using Histogram = std::array<int, kBins>;

    // What one picture scores from its own pixels.
    struct PictureScore {
        Histogram coherent{};
        Histogram incoherent{};
        float brightness = 0.0f;
        float contrast = 0.0f;
    };

    // Starts the imaging layer for the scorer's life.
    SmartPic();
    SmartPic(const SmartPic&) = delete;
    SmartPic& operator=(const SmartPic&) = delete;
    virtual ~SmartPic();

    // Replaces `chosen` with the source indices of the chosen notes, in list
    // order.
    void selectPictures(std::vector<int>& chosen, int count, const std::vector<PictureNote>& notes,
                        IKXAppInfo* appInfo);

    // The file's thumbnail; every pixel that cannot be read is opaque black.
    // Needs the imaging layer the scorer started.
    Thumbnail readThumbnail(const std::string& fileName) const;
    static PictureScore scoreThumbnail(const Thumbnail& thumbnail);
    // The colour bin of a pixel: the top two bits of R, G and B.
    static int colourBin(Gdiplus::ARGB pixel);
    static void computeCoherenceHistograms(Histogram& coherent, Histogram& incoherent, const Thumbnail& thumbnail);
    // All eight neighbours inside the thumbnail and in the pixel's bin.
    static bool isCoherentPixel(const Thumbnail& thumbnail, int y, int x, int bin);
    // 1.0 from a fifth of the pixels above luma 114.75 on.
    static float brightnessScore(const Thumbnail& thumbnail);
    // 1.0 from a mean channel deviation of 35 on.
    static float contrastScore(const Thumbnail& thumbnail);
    // The sum of the bins' absolute differences.
    static int histogramDistance(const Histogram& a, const Histogram& b);

private:
    float quality(int picture) const;
    float distance(int j, int k) const;
    static float gapScore(int j, int k);
    // The score of the named file, read the first time it is asked for.
    const PictureScore& scoreOfFile(const std::string& fileName);
    float hostBonus(IKXAppInfo* appInfo, int sourceIndex) const;
    // Positions of the K picks in ascending order.
    void chooseByDP(std::vector<int>& positions, int n, int k) const;

    ULONG_PTR token_ = 0;
    Gdiplus::GdiplusStartupInput startupInput_;
    // Of every file read so far, by name.
    std::map<std::string, PictureScore> scoresByFile_;
    // Of the notes of the current choice.
    std::vector<PictureScore> scores_;
    // 0, or 10000 for a picture the host marks.
    std::vector<float> bonuses_;
};
