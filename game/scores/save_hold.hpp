// Holds back the termination signals (SIGTERM, SIGINT, SIGHUP) while the high scores are
// being saved, so that a request to end the process lets the save finish first; a signal
// that arrives meanwhile is delivered when the hold ends.
#pragma once
#include <signal.h>

namespace orbiline {

class TerminationHold {
public:
    TerminationHold() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~TerminationHold() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    TerminationHold(const TerminationHold&) = delete;
    TerminationHold& operator=(const TerminationHold&) = delete;

private:
    sigset_t old_;
};

}  // namespace orbiline
