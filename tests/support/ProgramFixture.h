// A fresh program for each test of the program's logic: a new application object, the fake
// backend reset with its monotonic clock driven (a run's waits take no real time), and a
// program folder of its own where Pendulix.ini and Pendulix.log go.
#pragma once

#include "app/Unit1.h"
#include "platform/Forms.h"
#include "platform/fake/Fake.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

class ProgramFixture : public testing::Test {
protected:
    void SetUp() override {
        tk::fake::Reset();
        tk::fake::DriveMonotonicClock();
        saved_ = tk::Application;
        application_ = std::make_unique<tk::TApplication>();
        tk::Application = application_.get();
        tk::Application->SetTitle("Pendulix");
        tk::Application->ShowMainForm = false;
        // A new folder of its own: two test programs running at once never share one.
        std::string pattern = (std::filesystem::temp_directory_path() / "pendulix-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "mkdtemp " << pattern;
        dir_ = pattern;
        tk::fake::SetExeName((dir_ / "Pendulix").string());
    }
    void TearDown() override {
        tk::Application = saved_;
        application_.reset();
        Form1 = nullptr;
        if (!dir_.empty()) {
            // A test may have left a folder read-only; it goes too.
            std::error_code ignored;
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
                if (entry.is_directory(ignored))
                    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                                 std::filesystem::perm_options::add, ignored);
            std::filesystem::remove_all(dir_, ignored);
            EXPECT_FALSE(std::filesystem::exists(dir_)) << dir_ << " left behind";
        }
    }

    // Pendulix.ini beside the program; `text` as it stands (use "\r\n" for line ends).
    void WriteSettings(const std::string& text) const {
        std::ofstream(dir_ / "Pendulix.ini", std::ios::binary) << text;
    }

    // Creates Form1 as the program's entry does: FormCreate runs (and a start-up run with it).
    TForm1& CreateForm() {
        tk::Application->CreateForm(Form1);
        return *Form1;
    }

    // The journal without the ProcessMessages lines.
    static std::vector<std::string> Steps() {
        std::vector<std::string> steps;
        for (const auto& line : tk::fake::Journal())
            if (line != "ProcessMessages")
                steps.push_back(line);
        return steps;
    }

    const std::filesystem::path& Dir() const { return dir_; }

private:
    tk::TApplication* saved_ = nullptr;
    std::unique_ptr<tk::TApplication> application_;
    std::filesystem::path dir_;
};
