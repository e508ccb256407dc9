// A fresh $XDG_CONFIG_HOME for each test, so that bare profile names land in
// a folder of the test's own, and the INI file as bytes. The variable is
// given back as it was after the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

class ConfigFolder : public ::testing::Test {
protected:
    // path: the file a bare name resolves to, once folder exists.
    void useFile(const std::string& name) { path = folder + "/" + name; }

    void SetUp() override {
        const char* before = std::getenv("XDG_CONFIG_HOME");
        hadConfigHome = before != nullptr;
        savedConfigHome = before ? before : "";
        char dir[] = "/tmp/hopskein-config-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        folder = root + "/hopskein";
    }
    void TearDown() override {
        std::filesystem::remove_all(root);
        if (hadConfigHome)
            setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    void put(const std::string& content) const {
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << content;
    }
    std::string get() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string root, folder, path;

private:
    bool hadConfigHome = false;
    std::string savedConfigHome;
};
