/*
 * Tests the folder-containment functions. staysInsideFolder judges a name by its text alone.
 * leadsInsideFolder, isFolderItself and leadsToFileInsideFolder judge a path by where it resolves
 * on disk, and fall back to the text only when the folder is not there. nameLeadsInsideFolder
 * combines the text rule with resolution, and liesInsideFolder judges an already open RegularFile.
 * The FolderRule fixture builds a scratch folder through LinkedFolder and adds a link to an open,
 * deleted file and a dangling link, both outside. Each table-driven test streams the case name on
 * failure.
 */
#include "platform/folderrule.h"
#include "platform/regularfile.h"
#include "platform/widestring.h"
#include "tests/support/blockedfifowriter.h"
#include "tests/support/deletedfile.h"
#include "tests/support/linkedfolder.h"
#include "tests/support/scopedtempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Both separators count, and ".." is refused only as a whole part, so "a..b.wav" and "..." stay
// inside while absolute, drive-letter and empty names do not.
TEST(FolderRuleText, NamesThatStayInsideTheirFolder)
{
    struct Case {
        const char16_t* name;
        bool inside;
    } cases[] = {
        {u"boom.wav", true},   {u"sub/boom.wav", true}, {u"sub\\boom.wav", true}, {u"a..b.wav", true},
        {u"...", true},        {u"1:2.wav", true},      {u"..", false},           {u"../x.wav", false},
        {u"..\\x.wav", false}, {u"sub/../../x", false}, {u"sub/..", false},       {u"/etc/passwd", false},
        {u"\\x.wav", false},   {u"C:\\x.wav", false},   {u"c:x.wav", false},      {u"", false},
    };
    // Converted back to UTF-8 only to label a failing case.
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, staysInsideFolder(c.name)) << wideToUtf8(c.name);
}

// Whether a name stays inside is decided where it leads. Beside the links of
// LinkedFolder, "held" leads to a file outside that is open and deleted, and
// "nowhere" to nothing.
class FolderRule : public ::testing::Test {
protected:
    // All members are built before this body runs, so "held" already exists, opened and deleted,
    // when it is linked.
    FolderRule()
    {
        held.linkAs(style + "held");
        // The target is never created, so this link dangles.
        std::filesystem::create_symlink(outside + "gone", style + "nowhere");
    }

    // Builds paths beside the style folder. at("style") names that folder without its trailing
    // separator, and at("style-2/x") is a sibling that merely shares the prefix.
    std::string at(const std::string& name) const { return folder.path() + name; }

    // The temporary stream is flushed and closed at the end of its statement, so the file is
    // complete when its path is returned for use in initializers.
    static std::string written(const std::string& path)
    {
        std::ofstream(path) << "content";
        return path;
    }

    // Declaration order is load-bearing: linked needs folder's path, style and outside refer into
    // linked, and held writes under outside.
    ScopedTempDir folder;
    LinkedFolder linked{folder.path()};
    const std::string& style = linked.folder;
    const std::string& outside = linked.outside;
    // written() runs before OpenDeletedFile takes the file, so there is content to hold open.
    const OpenDeletedFile held{written(outside + "held")};
};

// Shared by the tables: inside is the expected answer, and name labels a failure.
struct PathCase {
    const char* name;
    std::string path;
    bool inside;
};

TEST_F(FolderRule, APathLeadsInsideWhenItsRealPathDoes)
{
    // A ".." part is refused even when it comes back inside, while a path below a file or not
    // there yet counts as inside.
    const PathCase cases[] = {
        {"a file", style + "pictures/bg.png", true},
        {"a file not there yet", style + "pictures/later.png", true},
        {"the folder itself", style, true},
        {"through a link inside", style + "inner/bg.png", true},
        {"through a link to the folder", style + "self/pictures/bg.png", true},
        {"below a file", style + "pictures/bg.png/x", true},
        {"through a link out", style + "ext/secret", false},
        {"not there yet, through a link out", style + "ext/later/x", false},
        {"through a link to the root", style + "root/etc/passwd", false},
        {"a link to a file outside", style + "link", false},
        {"a link to an open file outside that was deleted", style + "held", false},
        {"below such a link", style + "held/x", false},
        {"a link that leads nowhere", style + "nowhere", false},
        {"below a link that leads nowhere", style + "nowhere/x", false},
        {"a \"..\" part, though it comes back", style + "pictures/../pictures/bg.png", false},
        {"a \"..\" part below a missing folder", style + "missing/../../outside/secret", false},
        {"beside the folder", outside + "secret", false},
        {"a folder whose name begins as the folder's", at("style-2/x"), false},
        {"the root", "/", false},
        {"no path", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, leadsInsideFolder(style, c.path)) << c.name;
    // An empty folder contains nothing, not even a path that is there.
    EXPECT_FALSE(leadsInsideFolder("", style));
    // The folder is given through the "self" link and resolves to style, so style's own pictures
    // fall inside it.
    EXPECT_TRUE(leadsInsideFolder(style + "self", style + "pictures")) << "the folder is taken as it resolves";
}

// Nothing can lead out of a folder that is not there: the texts decide.
TEST_F(FolderRule, WithoutTheFolderThePathsTextDecides)
{
    // "missing" is not created. With no folder to resolve, the texts are compared: the name
    // without its separator is the folder, "missing-2" only shares a prefix, and ".." is refused.
    const std::string folder = at("missing/");
    EXPECT_TRUE(leadsInsideFolder(folder, folder + "a/b.png"));
    EXPECT_TRUE(leadsInsideFolder(folder, at("missing")));
    EXPECT_FALSE(leadsInsideFolder(folder, at("missing-2/a")));
    EXPECT_FALSE(leadsInsideFolder(folder, folder + "../style/pictures/bg.png"));
    EXPECT_FALSE(leadsInsideFolder(folder, style));
    EXPECT_TRUE(isFolderItself(folder, at("missing")));
    EXPECT_FALSE(isFolderItself(folder, folder + "a/"));
}

TEST_F(FolderRule, OnlyTheFolderItselfIsTheFolder)
{
    EXPECT_TRUE(isFolderItself(style, style));
    EXPECT_TRUE(isFolderItself(style, at("style")));
    EXPECT_TRUE(isFolderItself(style, style + "self/"));
    EXPECT_FALSE(isFolderItself(style, style + "pictures/"));
    // A subfolder that is not there is not the folder.
    EXPECT_FALSE(isFolderItself(style, style + "later/")) << "a folder not there resolves to none";
    // The ".." part alone makes this false.
    EXPECT_FALSE(isFolderItself(style, style + "self/.."));
    EXPECT_FALSE(isFolderItself(style, outside));
    EXPECT_FALSE(isFolderItself(style, style + "held"));
}

// What a path opens decides whether it is a file, on the same open that
// decides where it leads: a folder, however named, is none; a name not there
// yet may become one.
TEST_F(FolderRule, AFileIsWhatThePathOpensAndNoFolder)
{
    // Only what would open as a non-folder inside counts. Trailing separators, "." and links to
    // folders all fail.
    const PathCase cases[] = {
        {"a file", style + "pictures/bg.png", true},
        {"a file not there yet", style + "pictures/later.png", true},
        {"a file through a link to the folder", style + "self/pictures/bg.png", true},
        {"a folder", style + "pictures", false},
        {"a folder with a separator", style + "pictures/", false},
        {"a folder's \".\"", style + "pictures/.", false},
        {"the folder itself", style, false},
        {"the folder itself as \".\"", style + ".", false},
        {"the folder itself, by its name", at("style"), false},
        {"a link to a folder inside", style + "inner", false},
        {"a link to the folder itself", style + "self", false},
        {"a name not there yet, ending in a separator", style + "later/", false},
        {"a file with a separator after it", style + "pictures/bg.png/", false},
        {"a file outside", style + "link", false},
        {"a file through a link out", style + "ext/secret", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, leadsToFileInsideFolder(style, c.path)) << c.name;
    EXPECT_TRUE(leadsToFileInsideFolder(at("missing/"), at("missing/a.png"))) << "without the folder, by the text";
    // With the folder missing, the folder's own name is no file.
    EXPECT_FALSE(leadsToFileInsideFolder(at("missing/"), at("missing"))) << "the folder that is not there";

    const std::u16string folder = utf8ToWide(style);
    // nameLeadsInsideFolder rejects folders the same way, with either separator.
    for (const char16_t* name : {u"pictures", u"pictures/", u"pictures\\", u".", u"inner", u"self", u"self/pictures"})
        EXPECT_FALSE(nameLeadsInsideFolder(folder, name)) << wideToUtf8(name);
    EXPECT_TRUE(nameLeadsInsideFolder(folder, u"self/pictures/bg.png"));
}

// The rule resolves a name without opening what it names: a program waiting
// to write into a FIFO of the folder goes on waiting. The FIFO lies inside,
// but is no file.
TEST_F(FolderRule, AFifoIsJudgedWithoutBeingOpened)
{
    // The writer stays blocked until something opens the FIFO for reading. The final check shows
    // that none of the four calls did.
    const BlockedFifoWriter fifo(style + "feed");
    EXPECT_TRUE(leadsInsideFolder(style, style + "feed"));
    EXPECT_FALSE(leadsToFileInsideFolder(style, style + "feed"));
    EXPECT_FALSE(nameLeadsInsideFolder(utf8ToWide(style), u"feed"));
    EXPECT_FALSE(isFolderItself(style, style + "feed"));
    EXPECT_TRUE(fifo.stillBlocked());
}

// A reader's file is judged where the open file lies, whatever becomes of the
// name it was opened by.
TEST_F(FolderRule, AnOpenFileLiesInsideWhereTheKernelHasIt)
{
    const PathCase cases[] = {
        {"a file", style + "pictures/bg.png", true},
        {"through a link inside", style + "inner/bg.png", true},
        {"through a link out", style + "link", false},
        {"a link to an open file outside that was deleted", style + "held", false},
    };
    for (const auto& c : cases) {
        // Each file is opened by its path, so its links are followed once, here.
        const RegularFile file(c.path);
        ASSERT_TRUE(file.isOpen()) << c.name;
        EXPECT_EQ(c.inside, liesInsideFolder(style, file)) << c.name;
    }
    // No text fallback for an open file: with the folder missing, the answer is false.
    EXPECT_FALSE(liesInsideFolder(at("missing/"), RegularFile(style + "pictures/bg.png")));
    EXPECT_FALSE(liesInsideFolder(style, RegularFile(style + "pictures")));

    namespace fs = std::filesystem;
    // Opened before the renames below, which change only names. Each answer follows the open file,
    // not what its name now leads to.
    const RegularFile kept(style + "pictures/bg.png");
    const RegularFile linkedOut(style + "link");
    const RegularFile deleted(written(style + "deleted"));
    const RegularFile moved(written(style + "moved"));
    fs::rename(style + "pictures/bg.png", style + "pictures/old.png");
    fs::create_symlink(outside + "secret", style + "pictures/bg.png");
    fs::remove(style + "link");
    written(style + "link");
    // Unlinked while open, the file has no place inside.
    fs::remove(style + "deleted");
    // Moved outside while open, so it now lies outside.
    fs::rename(style + "moved", outside + "moved");
    EXPECT_TRUE(liesInsideFolder(style, kept)) << "its name now a link out";
    EXPECT_FALSE(liesInsideFolder(style, linkedOut)) << "its name now a file inside";
    EXPECT_FALSE(liesInsideFolder(style, deleted));
    EXPECT_FALSE(liesInsideFolder(style, moved));
}

TEST_F(FolderRule, ANameInTheFolderStaysInsideByTextAndByWhereItLeads)
{
    const std::u16string folder = utf8ToWide(style);
    for (const char16_t* name : {u"pictures/bg.png", u"inner/bg.png", u"later.png"})
        EXPECT_TRUE(nameLeadsInsideFolder(folder, name)) << wideToUtf8(name);
    // Text failures (absolute, drive, backslashed "..") and resolution failures (ext, link, held,
    // root) are both refused.
    for (const char16_t* name : {u"", u"../outside/secret", u"ext/secret", u"link", u"held", u"root/etc/passwd",
                                 u"/etc/passwd", u"C:x", u"pictures\\..\\..\\x"})
        EXPECT_FALSE(nameLeadsInsideFolder(folder, name)) << wideToUtf8(name);
    // A lone high surrogate cannot be converted to UTF-8.
    EXPECT_FALSE(nameLeadsInsideFolder(folder, std::u16string(u"a") + char16_t(0xD800)))
        << "a name with no faithful form names no file";
}

} // namespace
