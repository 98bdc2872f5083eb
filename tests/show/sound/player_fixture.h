// A temporary folder for the sound files a test writes, and the player's end reports:
// how many, whether the last was a natural end, and whether it came on the test's thread.
#pragma once

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class PlayerFixture : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/soundtestXXXXXX";
        dir = mkdtemp(pattern);
        dir += "/";
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // Waits until the callback has reported, at most `timeoutMs`.
    bool WaitForReport(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reports.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reports.load() > 0;
    }

    std::string dir;
    std::atomic<int> reports{0};
    std::atomic<bool> lastSuccessful{false};
    std::atomic<bool> reportedOnCallingThread{false};
    std::thread::id testThread = std::this_thread::get_id();
    std::function<void(bool)> report = [this](bool successful) {
        lastSuccessful.store(successful);
        reportedOnCallingThread.store(std::this_thread::get_id() == testThread);
        reports.fetch_add(1);
    };
};
