#include "signal_cleanup.h"

#include "atomic_file.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace zevok {

namespace {

    std::atomic<bool> ending { false };
    static_assert(std::atomic<bool>::is_always_lock_free);

    extern "C" void cleanUpAndEnd(int signal)
    {
        // A second signal (timeout(1) sends two, and Ctrl+C may follow a SIGTERM) comes on
        // another thread: it waits for the first one's end rather than ending the process
        // before the files are gone.
        if (ending.exchange(true)) {
            for (;;)
                ::pause();
        }
        removeTemporaryFiles();
        // Back to the default: the signal, blocked while the handler runs, ends the process as
        // soon as it returns.
        struct sigaction action { };
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
    }

} // namespace

void removeTemporaryFilesOnSignals()
{
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        struct sigaction old { };
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = cleanUpAndEnd;
        sigfillset(&action.sa_mask); // no second signal interrupts the removal
        ::sigaction(signal, &action, nullptr);
    }
    // Past the file size limit (ulimit -f) the write then fails with EFBIG and the save is
    // reported and cleaned up as at a full disk, where the signal would end the program and
    // leave its temporary file.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace zevok
