// Loads a description file through the DOM document: a malformed one whose
// comment is full of "--" (each pair an error of its own to the parser), up to
// the largest file the document loads, and for comparison a well-formed one of
// that size. A malformed file fails at its first error, in well under a
// second at any size: a failing load that takes longer stops the benchmark
// with an error. The well-formed file's time is mostly the first touch of the
// tree's memory, some 120 MiB for 180,000 elements.
//
// Attributes: one element with as many attributes as fit in the largest file
// (libxml2 spends time quadratic in them) fails as soon as it is read. Files
// of that size at each of the document's bounds (attributes of one element,
// namespace declarations in force) load in time of the order of the
// well-formed file's: they hold more nodes, up to a million.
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
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (success != expected) {
            state.SkipWithError("the load gave the wrong result");
            break;
        }
        if (expected == VARIANT_FALSE && took.count() > kBoundSeconds) {
            state.SkipWithError("a failing load took more than a second");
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

BENCHMARK_MAIN();
