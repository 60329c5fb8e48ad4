// The plug-in S52699_Cadence: the Cadence style class behind the four server
// exports, registered under the style category so that kxhost finds it. It has
// no text class.
//
// For the tests that run it through kxhost, the environment variable
// KX_CADENCE_TABLE changes where its dynamic programme keeps its table:
//   "full"       the temporary folder has no free space;
//   "interrupt"  when the programme asks for the free space, the plug-in sends
//                its process SIGINT (Ctrl-C) and waits up to 10 s for the
//                cancellation to arrive before it answers.
#include "tests/style/cadence/cadence.h"

#include "platform/comobject.h"
#include "platform/module.h"
#include "platform/serverexports.h"
#include "selection/dpengine.h"
#include "style/pluginshell.h"
#include "utils/progress.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

bool cancelRequested()
{
    return ProgressLock().state().cancel;
}

ULONGLONG interruptAndWait()
{
    std::raise(SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cancelRequested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return utils::tempDirFreeBytes();
}

// Installed when the module loads.
[[maybe_unused]] const bool kTableHook = [] {
    const char* hook = std::getenv("KX_CADENCE_TABLE");
    if (hook && std::strcmp(hook, "full") == 0)
        constr::setScoreTableStore({[] { return ULONGLONG{0}; }, nullptr});
    if (hook && std::strcmp(hook, "interrupt") == 0)
        constr::setScoreTableStore({interruptAndWait, nullptr});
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
