// The command line of kxhost: options given as "--name value" or as a lone
// switch, and the arguments that are not options.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct Arguments {
    std::map<std::string, std::string> options;
    std::vector<std::string> operands;

    std::string option(const std::string& name, const std::string& fallback = "") const;
    bool has(const std::string& name) const { return options.count(name) != 0; }
};

// The arguments after the command (argv[2] on). Options must be among `known`
// (which take a value) or `switches` (which take none).
Arguments parseArguments(int argc, char** argv, std::initializer_list<const char*> known,
                         std::initializer_list<const char*> switches = {});

// A whole number, decimal or 0x hexadecimal, from 0 to max.
uint64_t wholeNumber(const std::string& text, const char* what, uint64_t max);
double seconds(const std::string& text, const char* what);
// A number above 0 and at most max once made single precision, the form the
// host hands on; the message names the unit after max (" seconds").
float positiveFloat(const std::string& text, const char* what, int max, const char* unit);

// --registry DIR names the registry for the rest of the run.
void useRegistry(const Arguments& arguments);
