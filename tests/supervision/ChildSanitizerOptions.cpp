// The programs these tests start (QuillonServer, QuillonService, the fake collector) are built
// under the thread sanitizer too, but without the suite's suppressions: they get them as a file
// through the environment they inherit, so that they report what the suite would and nothing
// else.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();

namespace {

class ChildSuppressions : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::TempDir>();
        const QString file = dir_->file("tsan.supp");
        testsupport::writeBytes(file, __tsan_default_suppressions());
        qputenv("TSAN_OPTIONS", qgetenv("TSAN_OPTIONS") + " suppressions=" + QFile::encodeName(file));
    }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
};

const auto* const childSuppressions = ::testing::AddGlobalTestEnvironment(new ChildSuppressions);

}  // namespace
#endif
