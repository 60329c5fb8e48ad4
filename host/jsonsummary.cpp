#include "host/jsonsummary.h"

#include <cmath>

JsonSummary::JsonSummary() : writer_(buffer_)
{
    writer_.SetIndent(' ', 2);
}

std::string JsonSummary::text() const
{
    return std::string(buffer_.GetString(), buffer_.GetSize()) + "\n";
}

void putText(JsonWriter& json, const std::string& text)
{
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

void putNumber(JsonWriter& json, double number)
{
    if (std::isfinite(number))
        json.Double(number);
    else
        json.Null();
}

void putTexts(JsonWriter& json, const std::vector<std::string>& texts)
{
    json.StartArray();
    for (const std::string& text : texts)
        putText(json, text);
    json.EndArray();
}

void member(JsonWriter& json, const char* name, const std::string& text)
{
    json.Key(name);
    putText(json, text);
}

void member(JsonWriter& json, const char* name, const char* text)
{
    json.Key(name);
    json.String(text);
}

void member(JsonWriter& json, const char* name, double number)
{
    json.Key(name);
    putNumber(json, number);
}

void member(JsonWriter& json, const char* name, int number)
{
    json.Key(name);
    json.Int(number);
}

void member(JsonWriter& json, const char* name, bool value)
{
    json.Key(name);
    json.Bool(value);
}

void member(JsonWriter& json, const char* name, const std::vector<std::string>& texts)
{
    json.Key(name);
    putTexts(json, texts);
}

void nullMember(JsonWriter& json, const char* name)
{
    json.Key(name);
    json.Null();
}
