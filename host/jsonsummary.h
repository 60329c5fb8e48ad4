// The JSON summaries kxhost writes: a writer laid out for a person to read,
// and the values the summaries hold. JSON has no infinity and no NaN: such a
// number shows as null.
#pragma once

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>
#include <vector>

class JsonSummary {
public:
    JsonSummary();

    rapidjson::PrettyWriter<rapidjson::StringBuffer>& json() { return writer_; }
    // The document, ended by a line break.
    std::string text() const;

private:
    rapidjson::StringBuffer buffer_;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer_;
};

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

void putText(JsonWriter& json, const std::string& text);
void putNumber(JsonWriter& json, double number);
void putTexts(JsonWriter& json, const std::vector<std::string>& texts);

// A member: its name, then its value.
void member(JsonWriter& json, const char* name, const std::string& text);
void member(JsonWriter& json, const char* name, const char* text);
void member(JsonWriter& json, const char* name, double number);
void member(JsonWriter& json, const char* name, int number);
void member(JsonWriter& json, const char* name, bool value);
void member(JsonWriter& json, const char* name, const std::vector<std::string>& texts);
// A member that is null.
void nullMember(JsonWriter& json, const char* name);
