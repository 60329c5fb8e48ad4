// The plug-in S52699_Cadence: the Cadence style class behind the four server
// exports, registered under the style category so that kxhost finds it. It has
// no text class.
//
// For the tests that run it through kxhost, the environment variable
// KX_CADENCE_TABLE changes where its dynamic programme keeps its table:
//   "full"     the temporary folder has no free space;
//   "SIGINT", "SIGTERM", "SIGHUP"
//              when the programme writes its first row to the table (which
//              is then on disk), the plug-in sends its process that signal,
//              as a user or the system would, and waits up to 10 s for the
//              cancellation to arrive before it writes.
#include "tests/style/cadence/cadence.h"

#include "platform/comobject.h"
#include "platform/module.h"
#include "platform/serverexports.h"
#include "selection/dpengine.h"
#include "style/pluginshell.h"
#include "utils/progress.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace {

bool cancelRequested()
{
    return ProgressLock().state().cancel;
}

// The table file of the default store, which signals at its first write.
class SignallingTable : public utils::TempFile {
public:
    explicit SignallingTable(int signal) : signal_(signal) {}

    bool write(const void* buffer, DWORD count) override
    {
        if (signal_ != 0) {
            kill(getpid(), signal_);
            signal_ = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!cancelRequested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return TempFile::write(buffer, count);
    }

private:
    int signal_;
};

int signalNamed(const char* name)
{
    const std::pair<const char*, int> signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const auto& [text, signal] : signals)
        if (std::strcmp(name, text) == 0)
            return signal;
    return 0;
}

// Installed when the module loads.
[[maybe_unused]] const bool kTableHook = [] {
    const char* hook = std::getenv("KX_CADENCE_TABLE");
    if (hook && std::strcmp(hook, "full") == 0)
        constr::setScoreTableStore({[] { return ULONGLONG{0}; }, nullptr});
    if (const int signal = hook ? signalNamed(hook) : 0)
        constr::setScoreTableStore({nullptr, [signal] { return std::make_unique<SignallingTable>(signal); }});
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
