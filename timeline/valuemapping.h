// A per-property value transform of a multi-property effect: a linear map whose
// output range can be stretched to the output frame, so a description can give
// positions and sizes as fractions of the frame and have them written as pixels.
#pragma once

class ValueMapping {
public:
    enum Kind { None = 0, Linear = 1, FrameWidth = 2, FrameHeight = 3, FrameSize = 4 };

    int kind = None;
    double inLow = 0;
    double inHigh = 0;
    double outLow = 0;
    double outHigh = 0;

    ValueMapping() = default;
    // Input and output ranges 0 to 1: after scaling, a fraction of the frame maps
    // to the same fraction of its pixels.
    explicit ValueMapping(int kind);

    void set(int kind, double inLow, double inHigh, double outLow, double outHigh);
    // Stretches the output range by the frame's width, height or size (the caller
    // passes the square root of width times height).
    void scaleToFrame(int width, int height, double size);
    // Linear and unclamped: values outside the input range extrapolate.
    double map(double value) const;
    // The mapped value is a pixel count, written as an integer.
    bool isInteger() const;
};
