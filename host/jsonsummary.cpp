/*
 * Makes a two-space-indented JSON summary and writes a found style's identity members.
 */
#include "host/jsonsummary.h"

// writer_ is declared after buffer_, so the buffer exists when the writer takes it.
JsonSummary::JsonSummary() : writer_(buffer_)
{
    writer_.SetIndent(' ', 2);
}

std::string JsonSummary::text() const
{
    return std::string(buffer_.GetString(), buffer_.GetSize()) + "\n";
}

void styleMembers(JsonWriter& json, const FoundStyle& style)
{
    member(json, "class", style.styleClass);
    member(json, "module", style.module);
    member(json, "clsid", guidToText(style.clsid));
}
