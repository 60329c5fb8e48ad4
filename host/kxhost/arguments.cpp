/*
 * Splits a kxhost command line into options and operands and turns option text into checked
 * numbers, throwing UsageError with a readable message for any bad word or value. parseArguments
 * fills an Arguments from argv[2] on, option reads it back with a fallback, and the number readers
 * take the strings it returns. useRegistry puts --registry into KX_REGISTRY, so the registry is
 * looked up there for the rest of the process.
 */
#include "host/kxhost/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// A switch is stored with an empty value, so for a switch this returns "" and not the fallback;
// has() is what tells a switch was given.
std::string Arguments::option(const std::string& name, const std::string& fallback) const
{
    auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
}

Arguments parseArguments(int argc, char** argv, std::initializer_list<const char*> known,
                         std::initializer_list<const char*> switches)
{
    const auto among = [](std::initializer_list<const char*> names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    Arguments arguments;
    // Starts at 2 because argv[1] is the command name.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // Only a leading "--" makes an option, so "-x" or a lone "-" is an operand; a bare "--"
        // gives the empty name and fails as an unknown option.
        if (word.rfind("--", 0) != 0) {
            arguments.operands.push_back(word);
            continue;
        }
        const std::string name = word.substr(2);
        // Switches are checked first, so a name listed in both takes no value.
        if (among(switches, name)) {
            arguments.options[name] = "";
            continue;
        }
        if (!among(known, name))
            throw UsageError("unknown option " + word);
        if (i + 1 == argc)
            throw UsageError(word + " needs a value");
        // The next word is taken as the value even when it starts with "--", e.g. "--out --svg"
        // sets out to "--svg"; a repeated option keeps its last value.
        arguments.options[name] = argv[++i];
    }
    return arguments;
}

uint64_t wholeNumber(const std::string& text, const char* what, uint64_t max)
{
    // Hex needs more than two characters, so "0x" alone is read in base 10, stops at 'x' and is
    // refused by the *end test.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    char* end = nullptr;
    // strtoull only sets errno on overflow, so it is cleared first to make the ERANGE test mean
    // this call.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    // The '-' test is needed because strtoull accepts a sign and wraps it, turning "-1" into the
    // largest value.
    if (text.empty() || text[0] == '-' || *end || errno == ERANGE || value > max)
        throw UsageError(std::string(what) + " must be a whole number from 0 to " + std::to_string(max) + ", not '" +
                         text + "'");
    return value;
}

double seconds(const std::string& text, const char* what)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end)
        throw UsageError(std::string(what) + " must be a number of seconds, not '" + text + "'");
    return value;
}

float positiveFloat(const std::string& text, const char* what, int max, const char* unit)
{
    // Judged as the single-precision value it becomes: 1e-300 is 0 there.
    const auto value = static_cast<float>(seconds(text, what));
    // Written as a negation so that NaN, which strtod accepts from "nan", fails both comparisons
    // and is refused.
    if (!(value > 0 && value <= static_cast<float>(max)))
        throw UsageError(std::string(what) + " must be above 0 and at most " + std::to_string(max) + unit);
    return value;
}

void useRegistry(const Arguments& arguments)
{
    const std::string folder = arguments.option("registry");
    // An empty or missing --registry leaves KX_REGISTRY as it was.
    if (!folder.empty())
        setenv("KX_REGISTRY", folder.c_str(), 1);
}
