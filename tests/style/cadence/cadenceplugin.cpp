// The plug-in S52699_Cadence: the Cadence style class behind the four server
// exports, registered under the style category so that kxhost finds it. It has
// no text class.
//
// For the tests that run it through kxhost, the environment variable
// KX_CADENCE_TABLE changes where its dynamic programme keeps its table:
//   "full"     the temporary folder has no free space;
//   "SIGINT", "SIGTERM", "SIGHUP", "SIGKILL", or two joined by '+'
//              ("SIGINT+SIGTERM")
//              when the programme writes its first row to the table (which
//              is then made), the plug-in sends its process those signals in
//              turn, as a user or the system would, and waits up to 10 s for
//              the cancellation to arrive before it writes.
// and KX_CADENCE_LOAD="SIGTERM" (or another of those signals) makes the
// plug-in send its process that signal as it is loaded.
#include "tests/style/cadence/cadence.h"

#include "platform/comobject.h"
#include "platform/module.h"
#include "platform/serverexports.h"
#include "selection/dpengine.h"
#include "style/pluginshell.h"
#include "utils/progress.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

bool cancelRequested()
{
    return ProgressLock().state().cancel;
}

// The table file of the default store, which signals at its first write.
class SignallingTable : public utils::TempFile {
public:
    explicit SignallingTable(std::vector<int> signals) : signals_(std::move(signals)) {}

    bool write(const void* buffer, DWORD count) override
    {
        if (!signals_.empty()) {
            for (int signal : signals_)
                kill(getpid(), signal);
            signals_.clear();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!cancelRequested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return TempFile::write(buffer, count);
    }

private:
    std::vector<int> signals_;
};

int signalNamed(const std::string& name)
{
    const std::pair<const char*, int> signals[] = {
        {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto& [text, signal] : signals)
        if (name == text)
            return signal;
    return 0;
}

// The signals a hook's text names; none when any is unknown.
std::vector<int> signalsNamed(const char* hook)
{
    std::vector<int> signals;
    const std::string text = hook ? hook : "";
    for (size_t start = 0; !text.empty() && start <= text.size();) {
        const size_t end = std::min(text.find('+', start), text.size());
        const int signal = signalNamed(text.substr(start, end - start));
        if (signal == 0)
            return {};
        signals.push_back(signal);
        start = end + 1;
    }
    return signals;
}

// Installed when the module loads.
[[maybe_unused]] const bool kTableHook = [] {
    const char* hook = std::getenv("KX_CADENCE_TABLE");
    if (hook && std::strcmp(hook, "full") == 0)
        constr::setScoreTableStore({[] { return ULONGLONG{0}; }, nullptr});
    if (std::vector<int> signals = signalsNamed(hook); !signals.empty())
        constr::setScoreTableStore({nullptr, [signals] { return std::make_unique<SignallingTable>(signals); }});
    return true;
}();

[[maybe_unused]] const bool kLoadHook = [] {
    for (int signal : signalsNamed(std::getenv("KX_CADENCE_LOAD")))
        kill(getpid(), signal);
    return true;
}();

} // namespace

const ServerModule& pluginServer()
{
    static const ServerModule server =
        deliverableServer(currentModule(),
                          {"S52699_Cadence", "Cadence", CLSID_CadenceStyle, CLSID_CadenceText, LIBID_Cadence},
                          createComObject<CComObject<Cadence>>, ClassCreator());
    return server;
}
