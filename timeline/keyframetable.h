// The animation of a multi-property effect: named, typed columns (one per
// component property) and rows of keys, each with a time, an interpolation flag
// and one value per column.
#pragma once

#include "platform/bstr.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// One value handed to a row: an integer for an 'l' column, a number for 'f' and
// 'd' columns, narrow text for 's' and wide text for 'S'. Numbers convert between
// integer and floating kinds; text never stands for a number.
class KeyframeValue {
public:
    KeyframeValue(int32_t value);
    KeyframeValue(double value);
    KeyframeValue(const char* text);
    KeyframeValue(const char16_t* text);

    int32_t asLong() const;
    double asDouble() const;
    // The text as a wide string: narrow text through the process code page.
    std::u16string asWideText() const;

private:
    enum class Kind { Long, Double, Narrow, Wide };
    Kind kind_;
    int32_t longValue_ = 0;
    double doubleValue_ = 0;
    std::string narrow_;
    std::u16string wide_;
    void requireNumber() const;
};

struct KeyframeRow {
    float time = 0;
    bool interpolate = false;
    std::vector<int32_t> longValues;
    std::vector<float> floatValues;
    std::vector<double> doubleValues;
    // The values of the 's' and 'S' columns together, in column order.
    std::vector<CComBSTR> stringValues;
};

class KeyframeTable {
public:
    std::vector<char> types;
    std::vector<std::string> names;
    std::vector<KeyframeRow> rows;
    // False: row times are fractions of the effect's span; true: seconds from its start.
    bool timesInSeconds = false;

    KeyframeTable() = default;
    // Columns in the order given, as (property name, type letter).
    KeyframeTable(std::initializer_list<std::pair<const char*, char>> columns);
    // Columns all of one type letter.
    KeyframeTable(char type, std::initializer_list<const char*> columnNames);

    void setTimesInSeconds(bool inSeconds);
    // One value per column of a known letter, in column order.
    void addJumpRow(float time, std::initializer_list<KeyframeValue> values);
    void addInterpolatedRow(float time, std::initializer_list<KeyframeValue> values);

private:
    void addRow(float time, bool interpolate, std::initializer_list<KeyframeValue> values);
    void readRowValues(KeyframeRow& row, std::initializer_list<KeyframeValue> values) const;
};
