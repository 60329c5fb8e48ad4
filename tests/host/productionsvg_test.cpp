// The drawing of a production is well-formed SVG whatever the project's names
// hold.
#include "host/productionsvg.h"

#include "effectspecs/xmldocument.h"
#include "platform/widestring.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

// A section name and a title with control characters (which XML cannot carry)
// and markup characters.
TEST(ProductionSvg, ControlCharactersInNamesLeaveTheDrawingWellFormed)
{
    ProductionOutline outline;
    outline.length = outline.span = 60;
    Music music;
    music.length = 60;
    MusicSection section;
    section.name = "Cho\x01rus <&>";
    for (size_t i = 0; i < section.times.size(); ++i)
        section.times[i] = {static_cast<float>(i * 10), static_cast<float>(i * 10)};
    music.sections.push_back(section);

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("drawing-" + std::to_string(::getpid()) + ".svg");
    std::ofstream(file) << drawProduction(outline, music, "Fennick \x1B[31m", "bell\x07");
    XmlDocument drawing(utf8ToWide(file.string()), u"/svg");
    std::filesystem::remove(file);
    EXPECT_EQ(u"svg", drawing.root.name());
}

} // namespace
