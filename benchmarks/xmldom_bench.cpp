// Loads a description file through the DOM document: a malformed one whose
// comment is full of "--" (each pair an error of its own to the parser), up to
// the largest file the document loads, and for comparison a well-formed one of
// that size. A malformed file fails at its first error, in well under a
// second at any size: a failing load that takes longer stops the benchmark
// with an error. The well-formed file's time is mostly the first touch of the
// tree's memory, some 120 MiB for 180,000 elements.
#include "platform/bstr.h"
#include "platform/combase.h"
#include "platform/comptr.h"
#include "platform/widestring.h"
#include "platform/xmldom.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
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

// A description of `size` bytes around a body made of `unit` repeated.
std::string description(size_t size, const std::string& open, const std::string& unit, const std::string& close)
{
    const std::string head = "<?xml version=\"1.0\"?>\n<properties>" + open;
    const std::string tail = close + "</properties>\n";
    std::string text = head;
    while (text.size() + unit.size() + tail.size() <= size)
        text += unit;
    return text + tail;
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

} // namespace

BENCHMARK(BM_MalformedCommentFullOfDashes)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Arg(int64_t(kMaxXmlDocumentBytes))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WellFormedOfTheSameSize)->Arg(int64_t(kMaxXmlDocumentBytes))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
