// Reading the JSON summaries kxhost writes, in tests: a member that is
// missing is a test failure, not a crash.
#pragma once

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

using Json = rapidjson::Value;

inline rapidjson::Document parsedJson(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

// A member, or null (with a failure) when the object lacks it.
inline const Json& at(const Json& object, const char* name)
{
    static const Json none;
    if (object.IsObject() && object.HasMember(name))
        return object[name];
    ADD_FAILURE() << "no member " << name;
    return none;
}

inline std::string text(const Json& value)
{
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : "(not a text)";
}

inline double number(const Json& value)
{
    return value.IsNumber() ? value.GetDouble() : -1;
}

inline std::vector<std::string> texts(const Json& value)
{
    std::vector<std::string> all;
    if (value.IsArray())
        for (const Json& entry : value.GetArray())
            all.push_back(text(entry));
    return all;
}
