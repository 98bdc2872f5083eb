// A folder for the sound files a test writes (`dir`), and the player's end reports:
// how many, whether the last was a natural end, and whether it came on the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "temp_folder_test.h"

class PlayerFixture : public TempFolderTest {
protected:
    // Waits until the callback has reported, at most `timeoutMs`.
    bool WaitForReport(int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (reports.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return reports.load() > 0;
    }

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
