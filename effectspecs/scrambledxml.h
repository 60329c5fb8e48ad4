// The two forms of an XML description file, and the file reads behind them.
//
// A plain file begins with the five characters "<?xml". Every other readable file
// is scrambled: file byte i = text byte i XOR table[i mod 1024], counting from the
// first byte, with no header, trailer or length field. The same operation turns it
// back. The table only hides the text from a casual look; it protects nothing,
// since every description begins with "<?xml" and so shows the table's first bytes.
//
// Paths are wide text. The file calls here name a file with the same UTF-8 path
// the XML document loads, so both always see the same file; a path that has no
// faithful UTF-8 form cannot be opened. Only regular files are read, and none
// larger than the XML document loads (kMaxXmlDocumentBytes).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

using ByteBuffer = std::vector<unsigned char>;

// The fixed table of the scrambled form, a constant of the file format: changing a
// byte makes every scrambled description unreadable.
constexpr size_t kDescrambleTableLength = 1024;
const std::array<unsigned char, kDescrambleTableLength>& descrambleTable();

// out[i] = in[i] XOR table[i mod tableLength] for every i below length; does
// nothing for a table length of 0.
void xorDescramble(unsigned char* out, const unsigned char* in, size_t length, const unsigned char* table,
                   size_t tableLength);

// 1 when the file begins with "<?xml", 0 when it is a readable file that does not
// (also one of fewer than five bytes), -1 when it cannot be opened.
int isPlainXmlFile(const std::u16string& path);

// The whole file; empty when the file is empty, cannot be opened, its size cannot
// be read, is larger than kMaxXmlDocumentBytes, or the bytes read are not that
// size (it changed meanwhile).
ByteBuffer readWholeFile(const std::u16string& path);

// The whole file descrambled with the table; empty as readWholeFile.
ByteBuffer readDescrambled(const std::u16string& path);

// Writes the scrambled form of the file `in` to the file `out`, whole or not at
// all (platform/outputfile.h: a temporary file beside `out`, renamed over it),
// and never over `in`. False with a message for the user, and `out` as it was,
// when `out` is not a regular file (checked before `in` is read), when `in`
// cannot be read whole or is empty, when `out` names the file `in` is under any
// name (a link, "..": device and inode are compared), when the scrambled form
// would begin with "<?xml" and so read as plain (as a file scrambled already
// does), or when `out` cannot be written.
bool scrambleXml(const std::u16string& in, const std::u16string& out, std::string& error);
