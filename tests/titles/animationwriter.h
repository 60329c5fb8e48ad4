// A writer of animation files for the tests: records, tracks, keyframes and
// symbols laid out as the reader expects them, with each record's length filled
// in, so that a test states a file's structure and not its bytes. The raw
// helpers let a test break any part of it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class AnimationWriter {
public:
    using Bytes = std::vector<unsigned char>;

    // The signature and the (unused) length field.
    AnimationWriter() { header(); }

    struct Keyframe {
        double time = 0.0;
        int32_t symbol = 0;
        bool withMatrix = false;
        bool withColorTransform = false;
        // A sub-record of an id the reader skips.
        bool withUnknown = false;
        // Bytes cut from the end of the matrix and the colour transform, whose
        // lengths say so.
        uint32_t cutShortBy = 0;
    };

    struct Track {
        double begin = 0.0;
        double end = 0.0;
        std::vector<Keyframe> keyframes;
        std::vector<Track> children;
        int32_t depth = 0;
    };

    // One record of any id around a body.
    AnimationWriter& record(uint32_t id, const Bytes& body)
    {
        u32(bytes_, id);
        u32(bytes_, static_cast<uint32_t>(body.size()));
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        return *this;
    }
    AnimationWriter& track(const Track& t) { return record(1, trackBody(t)); }
    AnimationWriter& symbol(int32_t id, const std::vector<int32_t>& elementIds)
    {
        return record(5, symbolBody(id, elementIds));
    }

    const Bytes& bytes() const { return bytes_; }

    static Bytes trackBody(const Track& t)
    {
        Bytes body;
        trackFields(body, t.begin, t.end, static_cast<int32_t>(t.keyframes.size()), t.depth);
        for (const Keyframe& k : t.keyframes)
            keyframe(body, k);
        i32(body, static_cast<int32_t>(t.children.size()));
        for (const Track& child : t.children) {
            const Bytes nested = trackBody(child);
            body.insert(body.end(), nested.begin(), nested.end());
        }
        return body;
    }

    // A track's fields up to its keyframes, with a keyframe count that a test
    // may make up.
    static void trackFields(Bytes& out, double begin, double end, int32_t keyframeCount, int32_t depth = 0)
    {
        i32(out, depth);
        f64(out, begin);
        f64(out, end);
        i32(out, keyframeCount);
    }

    static Bytes symbolBody(int32_t id, const std::vector<int32_t>& elementIds)
    {
        Bytes body;
        i32(body, id);
        for (int i = 0; i < 4; ++i)
            f64(body, i * 10.0);
        i32(body, static_cast<int32_t>(elementIds.size()));
        for (int32_t id : elementIds)
            element(body, id);
        return body;
    }

    // One element of a symbol: its id and a matrix.
    static void element(Bytes& out, int32_t id)
    {
        i32(out, id);
        matrix(out);
    }

    // One keyframe record, its length filled in.
    static void keyframe(Bytes& out, const Keyframe& k)
    {
        Bytes fields;
        f64(fields, k.time);
        i32(fields, k.symbol);
        fields.push_back(1);
        fields.push_back(0);
        if (k.withMatrix) {
            Bytes body;
            matrix(body);
            subRecord(fields, 3, body, k.cutShortBy);
        }
        if (k.withColorTransform) {
            Bytes body;
            for (int i = 0; i < 4; ++i)
                u32(body, 0x3F800000);
            for (int i = 0; i < 4; ++i)
                i32(body, 0);
            subRecord(fields, 4, body, k.cutShortBy);
        }
        if (k.withUnknown) {
            u32(fields, 9);
            u32(fields, 3);
            fields.insert(fields.end(), {1, 2, 3});
        }
        u32(out, 0x4B455946);
        u32(out, static_cast<uint32_t>(fields.size()));
        out.insert(out.end(), fields.begin(), fields.end());
    }

    static void u32(Bytes& out, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    static void i32(Bytes& out, int32_t value) { u32(out, static_cast<uint32_t>(value)); }
    static void f64(Bytes& out, double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(out, static_cast<uint32_t>(bits));
        u32(out, static_cast<uint32_t>(bits >> 32));
    }

private:
    void header()
    {
        u32(bytes_, 0xBABEB00B);
        u32(bytes_, 0);
    }

    static void matrix(Bytes& out)
    {
        const double values[6] = {1.0, 1.0, 0.0, 0.0, 16.0, 8.0};
        for (double v : values)
            f64(out, v);
    }

    static void subRecord(Bytes& out, uint32_t id, Bytes body, uint32_t cutShortBy)
    {
        body.resize(body.size() - cutShortBy);
        u32(out, id);
        u32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }

    Bytes bytes_;
};
