/*
 * Checks that description files are read in two forms: plain, told apart by the exact bytes
 * "<?xml" at the start, and scrambled, where each byte is xored with a fixed table taken
 * cyclically. isPlainXmlFile answers 1 for plain, 0 for anything else that opens as a regular
 * file, and -1 for what cannot be opened that way. readWholeFile and readDescrambled return empty
 * buffers for unreadable or over-limit files. scrambleXml writes the scrambled form, which must
 * read back through readDescrambled, and refuses bad inputs with an error naming the cause. The
 * fixture folder holds the files, made through write, writeScrambled and at.
 */
#include "effectspecs/scrambledxml.h"

#include "platform/xmldom.h"
#include "tests/effectspecs/xmlfiles.h"

#include <sys/stat.h>

#include <cstdint>

namespace {

const std::string kText = "<?xml version=\"1.0\"?>\n<properties><a value=\"1\"/></properties>\n";

std::string asText(const ByteBuffer& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(ScrambleTable, IsAFixedConstantOfTheFileFormat)
{
    // Scrambled descriptions made before depend on every byte of the table.
    uint64_t hash = 0xCBF29CE484222325u;
    // Folds each table byte into a 64-bit FNV-1a hash, so a change to any byte or to their order
    // changes the result.
    for (unsigned char byte : descrambleTable()) {
        EXPECT_NE(0, byte) << "a zero byte would leave the text byte unchanged";
        hash = (hash ^ byte) * 0x100000001B3u;
    }
    // Pins the whole table, which scrambled files already written need in order to descramble.
    EXPECT_EQ(0xB39252F6BF1E2003u, hash);
}

TEST(ScrambleTable, XorRunsOverTheTableCyclicallyAndUndoesItself)
{
    const auto& table = descrambleTable();
    // Three full passes plus 5 bytes, so the run wraps around the table and ends partway into it.
    std::vector<unsigned char> text(3 * kDescrambleTableLength + 5);
    // The byte values wrap modulo 256, for example i = 40 gives 280, stored as 24.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> scrambled(text.size());
    xorDescramble(scrambled.data(), text.data(), text.size(), table.data(), table.size());
    EXPECT_EQ(text[0] ^ table[0], scrambled[0]);
    // Index 1024 maps to table[0] and 2050 = 2 * 1024 + 2 maps to table[2], so these checks assume
    // a table of 1024 bytes.
    EXPECT_EQ(text[1024] ^ table[0], scrambled[1024]);
    EXPECT_EQ(text[2050] ^ table[2], scrambled[2050]);
    std::vector<unsigned char> back(text.size());
    xorDescramble(back.data(), scrambled.data(), scrambled.size(), table.data(), table.size());
    // Xor with the same table twice gives back the text.
    EXPECT_EQ(text, back);

    // back already equals text here, so the next check passes only if a zero-length table writes
    // nothing.
    xorDescramble(back.data(), scrambled.data(), scrambled.size(), table.data(), 0);
    EXPECT_EQ(text, back) << "a table of no bytes leaves the output alone";
}

class ScrambledXml : public XmlFilesTest {};

TEST_F(ScrambledXml, OnlyAFileBeginningWithTheXmlDeclarationIsPlain)
{
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    } cases[] = {
        {"declaration", kText, 1},
        {"the five characters alone", "<?xml", 1},
        {"four characters", "<?xm", 0},
        {"empty", "", 0},
        {"byte-order mark first", "\xEF\xBB\xBF" + kText, 0},
        {"upper case", "<?XML version=\"1.0\"?><properties/>", 0},
        {"white space first", " " + kText, 0},
        {"no declaration", "<properties/>", 0},
    };
    // Only the exact lower-case five bytes at offset 0 count as plain; a byte-order mark, a
    // leading space or upper case make the file scrambled in the loader's eyes.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, isPlainXmlFile(write("file.xml", c.bytes))) << c.name;
}

TEST_F(ScrambledXml, WhatCannotBeOpenedAsARegularFileIsNeitherForm)
{
    const std::string fifo = folder.path() + "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A lone high surrogate cannot become a valid file name, so the path cannot be opened.
    const std::u16string unpairedSurrogate = at("a") + char16_t(0xD800) + u".xml";
    for (const std::u16string& path : {at("missing.xml"), utf8ToWide(folder.path()), utf8ToWide(fifo),
                                       unpairedSurrogate, std::u16string()}) {
        // -1 covers a missing file, a folder, a fifo, an unconvertible path and an empty path
        // alike, and reading any of them gives no bytes.
        EXPECT_EQ(-1, isPlainXmlFile(path)) << wideToUtf8(path);
        EXPECT_TRUE(readWholeFile(path).empty()) << wideToUtf8(path);
    }
}

TEST_F(ScrambledXml, ReadsWholeFilesUpToTheDocumentSizeLimit)
{
    EXPECT_EQ(kText, asText(readWholeFile(write("text.xml", kText))));
    EXPECT_TRUE(readWholeFile(write("empty.xml", "")).empty());
    // A file of exactly the limit reads in full, while one byte more reads as empty rather than
    // cut short.
    const std::string largest(kMaxXmlDocumentBytes, 'x');
    EXPECT_EQ(largest.size(), readWholeFile(write("largest.xml", largest)).size());
    EXPECT_TRUE(readWholeFile(write("larger.xml", largest + "x")).empty());
}

TEST_F(ScrambledXml, AFileWhoseSizeCannotBeReadIsUnreadable)
{
    // A regular file of the process file system that opens but cannot seek to its end.
    EXPECT_EQ(0, isPlainXmlFile(u"/proc/self/status"));
    // The file opens, so the plain check gives 0 rather than -1, yet both reads give nothing.
    EXPECT_TRUE(readWholeFile(u"/proc/self/status").empty());
    EXPECT_TRUE(readDescrambled(u"/proc/self/status").empty());
}

TEST_F(ScrambledXml, ReadsTheFileTheWidePathNames)
{
    // A path narrowed character by character would turn both names into "-.xml".
    write("-.xml", "<?xml version=\"1.0\"?><properties decoy=\"1\"/>");
    // The non-ASCII name must reach the scrambled file, not the plain decoy written just before.
    const std::u16string path = writeScrambled("\xC3\xBC.xml", kText);
    EXPECT_EQ(0, isPlainXmlFile(path));
    EXPECT_EQ(kText, asText(readDescrambled(path)));
    // A non-ASCII name that was never written must read as empty instead of falling back to the
    // decoy.
    EXPECT_TRUE(readDescrambled(at("\xE2\x82\xAC.xml")).empty());
}

TEST_F(ScrambledXml, ScrambleWritesWhatTheLoaderDescrambles)
{
    const std::u16string plain = write("plain.xml", kText);
    std::string error;
    ASSERT_TRUE(scrambleXml(plain, at("scrambled.xml"), error)) << error;
    const std::string scrambled = read(at("scrambled.xml"));
    // Scrambling keeps the length byte for byte and leaves no plain word visible.
    EXPECT_EQ(kText.size(), scrambled.size());
    EXPECT_EQ(std::string::npos, scrambled.find("properties"));
    EXPECT_EQ(0, isPlainXmlFile(at("scrambled.xml")));
    EXPECT_EQ(kText, asText(readDescrambled(at("scrambled.xml"))));
}

TEST_F(ScrambledXml, ScrambleRefusesWhatItCannotReadWriteOrTellApart)
{
    const std::u16string plain = write("plain.xml", kText);
    std::string error;
    // Makes scrambled.xml for the "scrambled already" case below.
    ASSERT_TRUE(scrambleXml(plain, at("scrambled.xml"), error));
    struct Case {
        const char* name;
        std::u16string in;
        std::u16string out;
        std::string errorNames;
    } cases[] = {
        {"missing input", at("missing.xml"), at("out.xml"), "missing.xml"},
        {"empty input", write("empty.xml", ""), at("out.xml"), "empty.xml"},
        {"a folder", utf8ToWide(folder.path()), at("out.xml"), folder.path()},
        {"scrambled already", at("scrambled.xml"), at("out.xml"), "scrambled already"},
        {"output in a missing folder", plain, at("none/out.xml"), "none/out.xml"},
        {"the input itself", plain, plain, "name the same file"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(scrambleXml(c.in, c.out, error)) << c.name;
        // Each error must name the offending path or the reason for refusing.
        EXPECT_NE(std::string::npos, error.find(c.errorNames)) << c.name << ": " << error;
    }
    // No failed case may create its output file, and the case whose output names the input must
    // leave the input as it was.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "out.xml"));
    EXPECT_EQ(kText, read(plain));
}

} // namespace
