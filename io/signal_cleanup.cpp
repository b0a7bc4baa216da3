#include "signal_cleanup.h"

#include "atomic_file.h"

#include <csignal>

namespace zevok {

namespace {

    extern "C" void cleanUpAndEnd(int signal)
    {
        removeTemporaryFiles();
        // The handler was reset to the default on entry (SA_RESETHAND); the signal, blocked
        // while the handler runs, ends the process as soon as it returns.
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
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
    // Past the file size limit (ulimit -f) the write then fails with EFBIG and the save is
    // reported and cleaned up as at a full disk, where the signal would end the program and
    // leave its temporary file.
    ::signal(SIGXFSZ, SIG_IGN);
}

} // namespace zevok
