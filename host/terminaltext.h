// Text from the user's files and command line as kxhost prints it: a control
// character (C0, DEL, or C1 in UTF-8, which terminals act on) shows as an
// escape, "\x1B" or "\u009B", instead of reaching the terminal.
#pragma once

#include <string>

std::string shownText(const std::string& text);
