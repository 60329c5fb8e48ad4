/*
 * Turns values handed to a row into the typed columns of a keyframe table. A KeyframeValue
 * remembers which constructor made it, and its accessors convert it or throw invalid_argument when
 * text and number are mixed. Both table constructors fill names and types in parallel. Each add
 * call builds one KeyframeRow, reads its values column by column and appends it, so rows keep
 * their call order and are never sorted by time.
 */
#include "timeline/keyframetable.h"

#include "platform/codepage.h"

#include <stdexcept>

KeyframeValue::KeyframeValue(int32_t value) : kind_(Kind::Long), longValue_(value) {}

KeyframeValue::KeyframeValue(double value) : kind_(Kind::Double), doubleValue_(value) {}

// A null pointer is stored as empty text.
KeyframeValue::KeyframeValue(const char* text) : kind_(Kind::Narrow), narrow_(text ? text : "") {}

KeyframeValue::KeyframeValue(const char16_t* text) : kind_(Kind::Wide), wide_(text ? text : u"") {}

void KeyframeValue::requireNumber() const
{
    if (kind_ == Kind::Narrow || kind_ == Kind::Wide)
        throw std::invalid_argument("keyframe text given for a number column");
}

int32_t KeyframeValue::asLong() const
{
    requireNumber();
    // A double truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    return kind_ == Kind::Long ? longValue_ : static_cast<int32_t>(doubleValue_);
}

double KeyframeValue::asDouble() const
{
    requireNumber();
    // Integers widen to double without loss.
    return kind_ == Kind::Long ? longValue_ : doubleValue_;
}

std::u16string KeyframeValue::asWideText() const
{
    if (kind_ == Kind::Wide)
        return wide_;
    if (kind_ == Kind::Narrow)
        return codePageToWide(CP_ACP, narrow_);
    // Numbers are never formatted as text.
    throw std::invalid_argument("keyframe number given for a text column");
}

// Duplicate names are kept, and names and types always stay the same length.
KeyframeTable::KeyframeTable(std::initializer_list<std::pair<const char*, char>> columns)
{
    for (const auto& column : columns) {
        names.emplace_back(column.first);
        types.push_back(column.second);
    }
}

KeyframeTable::KeyframeTable(char type, std::initializer_list<const char*> columnNames)
{
    for (const char* name : columnNames) {
        names.emplace_back(name);
        types.push_back(type);
    }
}

void KeyframeTable::setTimesInSeconds(bool inSeconds)
{
    timesInSeconds = inSeconds;
}

void KeyframeTable::addJumpRow(float time, std::initializer_list<KeyframeValue> values)
{
    addRow(time, false, values);
}

void KeyframeTable::addInterpolatedRow(float time, std::initializer_list<KeyframeValue> values)
{
    addRow(time, true, values);
}

// The row is complete before it is appended, so a throw while reading values leaves rows
// unchanged.
void KeyframeTable::addRow(float time, bool interpolate, std::initializer_list<KeyframeValue> values)
{
    KeyframeRow row;
    row.time = time;
    row.interpolate = interpolate;
    readRowValues(row, values);
    rows.push_back(std::move(row));
}

// A column of an unknown letter takes no value, so the next column takes the
// value that comes next.
void KeyframeTable::readRowValues(KeyframeRow& row, std::initializer_list<KeyframeValue> values) const
{
    auto next = values.begin();
    auto take = [&]() -> const KeyframeValue& {
        if (next == values.end())
            throw std::invalid_argument("keyframe row has fewer values than columns");
        // Values left over after the last known column are never taken, so extras are dropped
        // without error.
        return *next++;
    };
    // For example, types 'l', 'x', 'f' with values 3 and 0.5 give longValues {3} and floatValues
    // {0.5f}.
    for (char type : types) {
        switch (type) {
        case 'l':
            row.longValues.push_back(take().asLong());
            break;
        case 'f':
            // The value is narrowed to float after any integer-to-double conversion.
            row.floatValues.push_back(static_cast<float>(take().asDouble()));
            break;
        case 'd':
            row.doubleValues.push_back(take().asDouble());
            break;
        case 's':
        case 'S':
            // An 'S' column given narrow text, or an 's' column given wide text, is still accepted
            // and stored as wide text.
            row.stringValues.emplace_back(take().asWideText());
            break;
        default:
            break;
        }
    }
}
