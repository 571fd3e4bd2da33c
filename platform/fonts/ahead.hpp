// A value made once, on a thread of its own when it is asked for early: the caller goes on
// with other work (opening the display) while it is made, and waits only if it still must.
// Start and Get are for one thread, the owner's.
#pragma once
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace orbiline::media {

template <typename T>
class Ahead {
public:
    explicit Ahead(std::function<T()> make) : make_(std::move(make)) { sem_init(&made_, 0, 0); }
    // Waits for a value still being made: making it may use what is torn down after this.
    ~Ahead() {
        if (Making()) Wait();
        if (forking_ == this) forking_ = nullptr;
        sem_destroy(&made_);
    }
    Ahead(const Ahead&) = delete;
    Ahead& operator=(const Ahead&) = delete;

    // Begins making the value on its own thread; without a thread to be had, Get makes it.
    void Start() {
        if (state_ != State::Idle) return;
        // A fork waits for the value: the child has no thread making it, and what that
        // thread held (the library's locks, half-built results) would be left stranded.
        static const bool registered = pthread_atfork(&Ahead::BeforeFork, nullptr, nullptr) == 0;
        if (!registered) return;  // Get makes it
        forking_ = this;
        // The thread takes no signals: they stay the other threads' to handle.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        if (pthread_create(&thread, &attr, &Ahead::Run, this) == 0) {
            state_ = State::Making;
            owner_ = getpid();
        }
        pthread_attr_destroy(&attr);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    // The value: waited for when started, else made here and now. What making it threw
    // is thrown here.
    const T& Get() {
        if (Making()) Wait();
        if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
        if (state_ == State::Idle) {
            value_ = make_();
            state_ = State::Made;
        }
        return value_;
    }

private:
    enum class State { Idle, Making, Made };

    // The thread is not let end: ending runs the C library's per-thread clean-up, whose
    // code (paged in for that alone, and kept) outweighs the parked thread's stack.
    static void* Run(void* self) {
        auto* ahead = static_cast<Ahead*>(self);
        try {
            ahead->value_ = ahead->make_();
        } catch (...) {
            ahead->failed_ = std::current_exception();
        }
        sem_post(&ahead->made_);
        GiveBackStack();
        sem_t never;
        sem_init(&never, 0, 0);
        for (;;) sem_wait(&never);
    }

    // The pages of the thread's stack below this frame, no longer used, stop being resident.
    static void GiveBackStack() {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
        void* low = nullptr;
        size_t size = 0;
        const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
        pthread_attr_destroy(&attr);
        if (!known) return;
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        volatile char here = 0;
        const uintptr_t below = (reinterpret_cast<uintptr_t>(&here) & ~(page - 1)) - page;
        const auto from = reinterpret_cast<uintptr_t>(low);
        if (below > from) madvise(low, below - from, MADV_DONTNEED);
    }

    static void BeforeFork() {
        if (forking_ && forking_->Making()) forking_->Wait();
    }

    // A process forked while the value was being made (by a thread other than the owner's,
    // which the fork does not wait for) has no thread making it: it makes the value itself.
    bool Making() {
        if (state_ == State::Making && getpid() != owner_) state_ = State::Idle;
        return state_ == State::Making;
    }

    void Wait() {
        while (sem_wait(&made_) != 0) {
        }
        state_ = failed_ ? State::Idle : State::Made;
    }

    std::function<T()> make_;
    T value_{};
    std::exception_ptr failed_;
    sem_t made_;
    State state_ = State::Idle;
    pid_t owner_ = 0;
    static inline Ahead* forking_ = nullptr;
};

}  // namespace orbiline::media
