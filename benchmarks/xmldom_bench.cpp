// Loads a description file through the DOM document and reads its text, as
// every reader of a description does, at the size of the largest file the
// document loads: a malformed one whose comment is full of "--" (each pair an
// error of its own to the parser) and, for comparison, a well-formed one. Every
// load, whether it succeeds or fails, takes well under a second; one that
// takes longer, or gives the wrong result, stops the benchmark with an error.
//
// Attributes: one element with as many attributes as fit (libxml2 spends time
// quadratic in them) fails as soon as it is read. Files at each of the
// document's bounds (attributes of one element, namespace declarations in
// force) load in time of the order of the well-formed file's.
//
// Shapes that cost libxml2 more than their size: a document type declaring
// entities that expand to nothing (every read walks their references again),
// attributes of type ID (each checked against every other), enumerated or
// NOTATION attribute types of many values (each checked against all before
// it), a content model of many names, all refused as soon as the internal
// subset opens; and documents of distinct names of elements, attributes and
// namespaces or of distinct runs of white space, which libxml2 keeps in a
// table of names that stops growing, and which load.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/widestring.h"
#include "platform/xmldom.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr double kBoundSeconds = 1.0;

// The file lives for one benchmark run.
class DescriptionFile {
public:
    explicit DescriptionFile(const std::string& text)
    {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/xmldom-bench-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd >= 0)
            close(fd);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    }
    ~DescriptionFile() { std::remove(path_.c_str()); }
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A description of `size` bytes around a body made of `unit` repeated, its
// root element after `prolog`.
std::string description(size_t size, const std::string& open, const std::string& unit, const std::string& close,
                        const std::string& prolog = "")
{
    const std::string head = "<?xml version=\"1.0\"?>\n" + prolog + "<properties>" + open;
    const std::string tail = close + "</properties>\n";
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= size)
        text += unit;
    return text + tail;
}

// ` a0='' a1='' ...`: `count` attributes, or as many as fit in `room` bytes.
std::string attributes(size_t count, size_t room = SIZE_MAX)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        const std::string attribute = " a" + std::to_string(i) + "=''";
        if (text.size() + attribute.size() > room)
            break;
        text += attribute;
    }
    return text;
}

void loadRepeatedly(benchmark::State& state, const std::string& text, VARIANT_BOOL expected)
{
    DescriptionFile file(text);
    CComPtr<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&document)))) {
        state.SkipWithError("no DOM document");
        return;
    }
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(utf8ToWide(file.path()).c_str());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VARIANT_BOOL success = VARIANT_FALSE;
        document->load(source, &success);
        CComBSTR read;
        document->get_text(&read);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (success != expected) {
            state.SkipWithError("the load gave the wrong result");
            break;
        }
        if (took.count() > kBoundSeconds) {
            state.SkipWithError("a load took more than a second");
            break;
        }
    }
    VariantClear(&source);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_MalformedCommentFullOfDashes(benchmark::State& state)
{
    loadRepeatedly(state, description(size_t(state.range(0)), "<!--", "--", "-->"), VARIANT_FALSE);
}

void BM_WellFormedOfTheSameSize(benchmark::State& state)
{
    loadRepeatedly(state, description(size_t(state.range(0)), "", "<p name='n' value='1'/>", ""), VARIANT_TRUE);
}

void BM_OneElementOfAsManyAttributesAsFit(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    loadRepeatedly(state, "<p" + attributes(SIZE_MAX, size - 4) + "/>", VARIANT_FALSE);
}

void BM_ElementsOfTheMostAttributes(benchmark::State& state)
{
    const std::string element = "<p" + attributes(kMaxXmlAttributes) + "/>";
    loadRepeatedly(state, description(size_t(state.range(0)), "", element, ""), VARIANT_TRUE);
}

// The declarations spread over the levels, the one the elements use outermost,
// so that each element's search for it passes all of them.
void BM_ElementsUnderTheMostNamespacesInForce(benchmark::State& state)
{
    constexpr size_t kLevels = 4;
    std::string open;
    std::string close;
    for (size_t level = 0; level < kLevels; ++level) {
        open += "<e";
        for (size_t i = 0; i < kMaxXmlNamespacesInScope / kLevels; ++i)
            open += " xmlns:n" + std::to_string(level) + "_" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
        open += ">";
        close += "</e>";
    }
    loadRepeatedly(state, description(size_t(state.range(0)), open, "<n0_0:p/>", close), VARIANT_TRUE);
}

// A document of at most `size` bytes: `head`, then `item(0)`, `item(1)`, ...
// as many as fit, then `tail`.
template <class Item>
std::string filled(size_t size, const std::string& head, Item item, const std::string& tail)
{
    std::string text = head;
    for (size_t i = 0;; ++i) {
        const std::string next = item(i);
        if (text.size() + next.size() + tail.size() > size)
            return text + tail;
        text += next;
    }
}

// A document type whose internal subset is `item(0)`, `item(1)`, ... as many
// as fit in `size` bytes with the document element after them.
template <class Item>
std::string declaring(size_t size, Item item)
{
    return filled(size, "<?xml version=\"1.0\"?>\n<!DOCTYPE properties [", item, "]><properties>t</properties>\n");
}

std::string numbered(const char* name, size_t i)
{
    return name + std::to_string(i);
}

// The i-th of the shortest XML names: every one-letter name, then every
// two-letter one, and so on.
std::string shortName(size_t i)
{
    static const std::string kFirst = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const std::string kNext = kFirst + "0123456789-";
    std::string name(1, kFirst[i % kFirst.size()]);
    for (size_t rest = i / kFirst.size(); rest; rest = (rest - 1) / kNext.size())
        name += kNext[(rest - 1) % kNext.size()];
    return name;
}

// Each shape fills `size` bytes with what costs libxml2 more than its size.
std::string entitiesExpandingToNothing(size_t size)
{
    const std::string entity = filled(
        size / 2, "<!DOCTYPE properties [<!ENTITY e ''><!ENTITY n '", [](size_t) { return std::string("&e;"); },
        "'>]>");
    return description(size, "", "&n;", "", entity);
}

std::string idAttributeDeclarations(size_t size)
{
    return declaring(size, [](size_t i) { return "<!ATTLIST p " + numbered("a", i) + " ID #IMPLIED>"; });
}

// A document type declaring one list of names, "(a|a0|a1|...)", as long as
// fits, between `before` and `after`.
std::string declaringAList(size_t size, const std::string& before, const std::string& after)
{
    return filled(
        size, "<!DOCTYPE properties [" + before + "(a", [](size_t i) { return numbered("|a", i); },
        after + "]><properties/>");
}

std::string enumeratedAttributeValues(size_t size)
{
    return declaringAList(size, "<!ATTLIST properties a ", " #IMPLIED>");
}

std::string notationAttributeValues(size_t size)
{
    return declaringAList(size, "<!ATTLIST properties a NOTATION ", " #IMPLIED>");
}

std::string contentModelOfManyNames(size_t size)
{
    return declaringAList(size, "<!ELEMENT properties ", "*>");
}

std::string distinctElementNames(size_t size)
{
    return filled(
        size, "<properties>", [](size_t i) { return "<" + shortName(i) + "/>"; }, "</properties>");
}

// Elements of `each` items in their start tags, `item(0)`, `item(1)`, ...
// until the size is filled.
template <class Item>
std::string elementsOf(size_t size, size_t each, Item item)
{
    return filled(
        size, "<properties>",
        [&](size_t i) {
            std::string element = "<p";
            for (size_t n = each * i; n < each * (i + 1); ++n)
                element += item(n);
            return element + "/>";
        },
        "</properties>");
}

std::string distinctAttributeNames(size_t size)
{
    return elementsOf(size, 128, [](size_t n) { return " " + shortName(n) + "=''"; });
}

// No prefix or name used twice.
std::string distinctNamespaces(size_t size)
{
    return elementsOf(size, 32,
                      [](size_t n) { return " xmlns:" + shortName(2 * n) + "='" + shortName(2 * n + 1) + "'"; });
}

// Runs of white space between elements, each different.
std::string distinctBlanks(size_t size)
{
    return filled(
        size, "<properties>",
        [](size_t i) {
            std::string blank = "<p/>";
            for (size_t digits = i + 1; digits; digits /= 3)
                blank += " \t\n"[digits % 3];
            return blank;
        },
        "</properties>");
}

using Shape = std::string (*)(size_t size);

void BM_Shape(benchmark::State& state, Shape shape, VARIANT_BOOL expected)
{
    loadRepeatedly(state, shape(size_t(state.range(0))), expected);
}

} // namespace

BENCHMARK(BM_MalformedCommentFullOfDashes)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(int64_t(kMaxXmlDocumentBytes))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellFormedOfTheSameSize)->Arg(int64_t(kMaxXmlDocumentBytes))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneElementOfAsManyAttributesAsFit)->Arg(int64_t(kMaxXmlDocumentBytes))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementsOfTheMostAttributes)->Arg(int64_t(kMaxXmlDocumentBytes))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementsUnderTheMostNamespacesInForce)->Arg(int64_t(kMaxXmlDocumentBytes))->Unit(benchmark::kMillisecond);

#define SHAPE_ROW(shape, expected)                                                                                     \
    BENCHMARK_CAPTURE(BM_Shape, shape, shape, expected)                                                                \
        ->Arg(int64_t(kMaxXmlDocumentBytes))                                                                           \
        ->Unit(benchmark::kMillisecond)
SHAPE_ROW(entitiesExpandingToNothing, VARIANT_FALSE);
SHAPE_ROW(idAttributeDeclarations, VARIANT_FALSE);
SHAPE_ROW(enumeratedAttributeValues, VARIANT_FALSE);
SHAPE_ROW(notationAttributeValues, VARIANT_FALSE);
SHAPE_ROW(contentModelOfManyNames, VARIANT_FALSE);
SHAPE_ROW(distinctElementNames, VARIANT_TRUE);
SHAPE_ROW(distinctAttributeNames, VARIANT_TRUE);
SHAPE_ROW(distinctNamespaces, VARIANT_TRUE);
SHAPE_ROW(distinctBlanks, VARIANT_TRUE);

BENCHMARK_MAIN();
