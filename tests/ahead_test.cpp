// A value made on a thread of its own while its owner goes on, or made on the spot.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/fonts/ahead.hpp"

using orbiline::media::Ahead;

namespace {

struct Made {
    std::string text;
    std::thread::id by;
    bool termBlocked = false;
};

bool TermBlockedHere() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGTERM) == 1;
}

Made MakeHere(const std::string& text) { return Made{text, std::this_thread::get_id(), TermBlockedHere()}; }

}  // namespace

// Started, the value is made elsewhere while the owner goes on: the maker here cannot
// finish until the owner has come back from Start and let it.
TEST(Ahead, StartedItIsMadeOnItsOwnThreadWhileTheOwnerGoesOn) {
    std::promise<void> go;
    std::shared_future<void> gone = go.get_future().share();
    std::atomic<int> makes{0};
    std::atomic<bool> let{false};
    Ahead<Made> ahead([&] {
        let = gone.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        ++makes;
        return MakeHere("faces");
    });
    ahead.Start();
    ahead.Start();  // once is all it takes
    go.set_value();
    const Made& made = ahead.Get();
    EXPECT_TRUE(let.load()) << "Start waited for the value";
    EXPECT_EQ(made.text, "faces");
    EXPECT_NE(made.by, std::this_thread::get_id());
    EXPECT_EQ(&ahead.Get(), &made);
    EXPECT_EQ(makes.load(), 1);
}

TEST(Ahead, NeverStartedItIsMadeOnTheSpotOnce) {
    int makes = 0;
    Ahead<Made> ahead([&] {
        ++makes;
        return MakeHere("faces");
    });
    EXPECT_EQ(ahead.Get().by, std::this_thread::get_id());
    EXPECT_EQ(ahead.Get().text, "faces");
    EXPECT_EQ(makes, 1);
}

// Signals (the game's SIGTERM ends it with its recording kept) stay with the owner's threads.
TEST(Ahead, TheThreadTakesNoSignalsAndTheOwnersMaskIsKept) {
    ASSERT_FALSE(TermBlockedHere());
    Ahead<Made> ahead([] { return MakeHere("faces"); });
    ahead.Start();
    EXPECT_FALSE(TermBlockedHere());
    const Made& made = ahead.Get();
    EXPECT_NE(made.by, std::this_thread::get_id());
    EXPECT_TRUE(made.termBlocked);
}

TEST(Ahead, WhatMakingItThrowsIsThrownToTheOwner) {
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "started" : "made on the spot");
        Ahead<Made> ahead([]() -> Made { throw std::runtime_error("no fonts"); });
        if (started) ahead.Start();
        try {
            ahead.Get();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no fonts");
        }
    }
}

// Ending before the value was asked for (an early exit) waits for it: the maker may use
// what is torn down next.
TEST(Ahead, EndingWaitsForAValueStillBeingMade) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        Ahead<Made> ahead([finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished->store(true);
            return Made{};
        });
        ahead.Start();
    }
    EXPECT_TRUE(finished->load());
}

// A fork (a death test of the window's) waits for a value still being made: the child finds
// it made by the thread and makes nothing itself, so nothing the thread held is stranded.
TEST(AheadDeathTest, AForkWaitsForTheValueBeingMade) {
    GTEST_FLAG_SET(death_test_style, "fast");
    auto makes = std::make_shared<std::atomic<int>>(0);
    Ahead<Made> ahead([makes] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        makes->fetch_add(1);
        return MakeHere("faces");
    });
    ahead.Start();
    EXPECT_EXIT(
        {
            const Made& made = ahead.Get();
            std::_Exit(
                made.text == "faces" && made.by != std::this_thread::get_id() && makes->load() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(makes->load(), 1);
    EXPECT_NE(ahead.Get().by, std::this_thread::get_id());
}
