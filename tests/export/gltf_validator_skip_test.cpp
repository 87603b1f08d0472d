// A run of the glTF writer tests without the validator used to pass under
// CTest like one that validated; its note showed only when the program ran
// by itself. Such a run now ends with the skip code, so CTest lists its suite
// as skipped; under CI=true it fails. The test program runs itself here, with
// a PATH that has no node on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/run_skips.h"
#include "support/temp_folder.h"

namespace {

TEST(GltfValidatorSkip, ARunThatValidatedNothingEndsAsSkipped) {
    const TestSupport::TempFolder noNode;
    const std::string validating = "GltfRewrite.GlbWithoutBinaryDataHasNoBinChunk";
    const std::string plain = "GltfRebuild.ColourSpaceHelpers";  // validates nothing
    struct Case {
        std::string filter;
        const char* ci;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {validating, "", TestSupport::skipExitCode, "node is not installed, so glTF validation is skipped"},
        // Beside a test that passed, the run still validated nothing.
        {validating + ":" + plain, "", TestSupport::skipExitCode, "[  SKIPPED ] 1 test"},
        {validating, "true", 1, "CI=true needs glTF validation, but node is not installed"},
        {plain, "", 0, "[  PASSED  ] 1 test."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter + " CI=" + c.ci);
        const TestSupport::ProgramRun run = TestSupport::runProgram(
            std::filesystem::read_symlink("/proc/self/exe").string(), {"--gtest_filter=" + c.filter}, {},
            {{"PATH", noNode.path().string()}, {"CI", c.ci}});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
    }
}

}  // namespace
