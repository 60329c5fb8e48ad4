// The JSON kxhost writes (the summaries of make and title, the projects of
// generate): the writer of a summary, laid out for a person to read, and the
// members and values the documents hold. JSON has no infinity and no NaN:
// such a number shows as null.
#pragma once

#include "host/stylecatalog.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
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

// The values and members below take either writer: a summary's, or the
// compact one of a generated project.
template <class Writer>
void putText(Writer& json, const std::string& text)
{
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

template <class Writer>
void putNumber(Writer& json, double number)
{
    if (std::isfinite(number))
        json.Double(number);
    else
        json.Null();
}

template <class Writer>
void putTexts(Writer& json, const std::vector<std::string>& texts)
{
    json.StartArray();
    for (const std::string& text : texts)
        putText(json, text);
    json.EndArray();
}

// A member: its name, then its value.
template <class Writer>
void member(Writer& json, const char* name, const std::string& text)
{
    json.Key(name);
    putText(json, text);
}

template <class Writer>
void member(Writer& json, const char* name, const char* text)
{
    json.Key(name);
    json.String(text);
}

template <class Writer>
void member(Writer& json, const char* name, double number)
{
    json.Key(name);
    putNumber(json, number);
}

template <class Writer>
void member(Writer& json, const char* name, int number)
{
    json.Key(name);
    json.Int(number);
}

template <class Writer>
void member(Writer& json, const char* name, bool value)
{
    json.Key(name);
    json.Bool(value);
}

template <class Writer>
void member(Writer& json, const char* name, const std::vector<std::string>& texts)
{
    json.Key(name);
    putTexts(json, texts);
}

// A member that is null.
template <class Writer>
void nullMember(Writer& json, const char* name)
{
    json.Key(name);
    json.Null();
}

// The style's class, module and class identifier, as members.
void styleMembers(JsonWriter& json, const FoundStyle& style);
