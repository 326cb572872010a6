// ODE's own reports reach the engine's diagnostic stream, standard error, one whole line each;
// nothing goes to standard output.
#include "physics/OdeWorld.h"

#include <gtest/gtest.h>

#include <string>

TEST(OdeReports, AMessageIsOneLineOnTheDiagnosticStream) {
    Base::RCRef<OdeWorld> world(new OdeWorld);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dMessage(3, "LCP internal error, s <= 0 (s=%.4e)", 0.0);
    dMessage(0, "two\nlines\n");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(said, "ODE Message 3: LCP internal error, s <= 0 (s=0.0000e+00)\n"
                    "ODE Message: two lines\n");
}

TEST(OdeReports, AnErrorIsOneLineBeforeTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Base::RCRef<OdeWorld> world(new OdeWorld);
            dError(2, "bad %s", "joint");
        },
        testing::ExitedWithCode(1), "(^|\n)ODE Error 2: bad joint\n");
}
