// A test fixture with a folder of its own: `dir`, ending in '/', made new for each test
// and removed with everything in it afterwards.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

class TempFolderTest : public testing::Test {
protected:
    void SetUp() override {
        // Inside the run's own temporary folder (TMPDIR) when it has one.
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/brisu-testXXXXXX";
        dir = mkdtemp(pattern.data());
        dir += "/";
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    std::string dir;
};
