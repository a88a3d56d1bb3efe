// The formats read from the system's locale at start. The locale is the process's environment,
// so each case runs this test program again as a child with LC_ALL set, and the child writes
// what it read into a file.
#include "platform/FormatSettings.h"
#include "platform/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

namespace {

constexpr const char* kChildVar = "VELKARO_FORMATS_CHILD";  // the file the child writes

// The fields a case checks, one line: short date|date sep|short time|long time|decimal sep.
std::string formatsLine(const plat::FormatSettings& f) {
    return f.ShortDateFormat + "|" + f.DateSeparator + "|" + f.ShortTimeFormat + "|" + f.LongTimeFormat + "|" +
           f.DecimalSeparator;
}

TEST(SystemLocaleFormats, Child) {
    if (qEnvironmentVariableIsEmpty(kChildVar)) GTEST_SKIP() << "runs only as the child of the next test";
    testsupport::writeBytes(qEnvironmentVariable(kChildVar), formatsLine(plat::FormatSettings::FromSystemLocale()));
}

TEST(SystemLocaleFormats, TakenFromTheEnvironmentsLocale) {
    struct Case {
        const char* lcAll;
        std::string expected;
    };
    const Case cases[] = {
        // Minutes become "nn", months "m", as the pattern language has them.
        {"de_DE.UTF-8", "dd.mm.yy|.|hh:nn|hh:nn:ss|,"},
        {"en_US.UTF-8", "m/d/yy|/|h:nn ampm|h:nn:ss ampm|."},
        // No locale at all: the Czech defaults the programs were made for.
        {"C", formatsLine(plat::FormatSettings::Czech())},
    };
    testsupport::TempDir dir;
    const QByteArray savedLcAll = qgetenv("LC_ALL");
    for (const Case& c : cases) {
        const QString out = dir.file(QString::fromLatin1(c.lcAll));
        // The child inherits the environment; this process reads no locale meanwhile.
        qputenv(kChildVar, QFile::encodeName(out));
        qputenv("LC_ALL", c.lcAll);
        const pid_t child = plat::SpawnProcess(QCoreApplication::applicationFilePath(),
                                               {"--gtest_filter=SystemLocaleFormats.Child"}, dir.path());
        qunsetenv(kChildVar);
        savedLcAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", savedLcAll);
        ASSERT_GT(child, 0) << c.lcAll;
        ASSERT_TRUE(plat::WaitChild(child, 30000)) << c.lcAll;
        EXPECT_EQ(testsupport::readBytes(out), c.expected) << c.lcAll;
    }
}

}  // namespace
