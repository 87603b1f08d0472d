// The Khronos glTF validator for files the tests write. It is installed from
// npm into the build tree the first time a test asks for it; where npm or
// the registry cannot be reached, the test goes on with its other checks but
// ends as skipped, and its suite shows as skipped under CTest, except under
// CI=true, where a validation that cannot run fails the test.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/run_program.h"
#include "support/run_skips.h"

namespace GltfValidator {

inline std::filesystem::path prefix() {
    return std::filesystem::path(QUORVEL_BINARY).parent_path() / "gltf-validator";
}

// The node program on PATH, "" when there is none.
inline std::string nodeProgram() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const auto candidate = std::filesystem::path(folders.substr(start, end - start)) / "node";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Installs on first use (serialised between test processes by a lock).
inline bool available(std::string* why = nullptr) {
    static const std::string reason = [] {
        if (nodeProgram().empty()) return std::string("node is not installed");
        const auto module = prefix() / "node_modules" / "gltf-validator" / "package.json";
        if (!std::filesystem::exists(module)) {
            std::filesystem::create_directories(prefix());
            const auto run = TestSupport::runProgram(
                "/usr/bin/flock", {(prefix() / ".install-lock").string(), "bash",
                                   std::string(QUORVEL_SOURCE_DIR) + "/scripts/install-gltf-validator.sh",
                                   prefix().string()});
            if (!std::filesystem::exists(module)) {
                std::string said = run.out + run.err;
                while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
                return "gltf-validator is not installed: " + said;
            }
        }
        return std::string();
    }();
    if (why != nullptr) *why = reason;
    return reason.empty();
}

// A continuous-integration run (CI=true) must validate: there, checking
// nothing is a failure rather than a pass.
inline bool validationRequired() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Validates the file when the validator is there; a missing validator fails
// the test under CI=true; elsewhere the test ends as skipped (its other
// checks still count) and so does the run under CTest.
inline void expectValid(const std::filesystem::path& file) {
    std::string why;
    if (!available(&why)) {
        if (validationRequired()) {
            ADD_FAILURE() << "CI=true needs glTF validation, but " << why;
            return;
        }
        TestSupport::noteCheckLeftOut();
        GTEST_SKIP() << why << ", so glTF validation is skipped";
    }
    const auto run = TestSupport::runProgram(
        nodeProgram(), {std::string(QUORVEL_SOURCE_DIR) + "/tests/support/validate_gltf.js", prefix().string(), file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out;
    EXPECT_EQ(report["issues"]["numErrors"], 0) << file << "\n" << report["issues"]["messages"].dump(1);
}

}  // namespace GltfValidator
