#pragma once
// The fetch's tests: the mirror under a fresh local folder (CfgDirLo, LogDataDir =
// CfgDirLo + "LocalData/"), the clock at 15 March 2024 07:15:02 (today's file Log240315.tvkd),
// the fetch globals reset, and answers of the collector's HTTP server built here as it builds
// them (control text by GetLastLogLines, data by EnCodeCData).
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fetchtest {

inline std::string Today() { return "Log240315.tvkd"; }

// The element of a file answer: name, the sizes and the data as the server encodes them.
inline std::string fileAnswer(const std::string& attrs, const std::string& data, const char* node = "day") {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<data>\n\t\t<";
    out += node;
    out += " " + attrs;
    if (data.empty()) return out + "/>\n\t</data>\n</root>\n";
    return out + "><![CDATA[" + EnCodeCData(data) + "]]></" + node + ">\n\t</data>\n</root>\n";
}

inline std::string listAnswer(const std::vector<std::pair<std::string, int64_t>>& files) {
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<dir>\n";
    for (const auto& [n, s] : files) out += "\t\t<day name=\"" + n + "\" CoreFiSize=\"" + std::to_string(s) + "\"/>\n";
    return out + "\t</dir>\n</root>\n";
}

// The server's answer to an incremental request of a file that holds `server`, from `local`
// bytes on.
inline std::string incrementalAnswer(const std::string& name, const std::string& server, int64_t local,
                                     const QString& scratch) {
    testsupport::writeBytes(scratch, server);
    const int fd = ::open(QFile::encodeName(scratch).constData(), O_RDONLY);
    const std::string check = GetLastLogLines(fd, local);
    ::close(fd);
    return fileAnswer("name=\"" + name + "\" CoreFiSize=\"" + std::to_string(server.size()) + "\" LocalFiSize=\"" +
                          std::to_string(local) + "\" CheStrSize=\"" + std::to_string(check.size()) + "\"",
                      check + server.substr(static_cast<size_t>(local)));
}

class MirrorTest : public daytest::DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        CfgDirLo = tmp_.path() + "local/Tarvex/";
        LogDataDir = CfgDirLo + "LocalData/";
        QDir().mkpath(LogDataDir);
        FetchGlobalsReset();
        UserDataNotGet = false;
        FetchBlockMax = 0;
    }
    void TearDown() override {
        FetchGlobalsReset();
        DayModelTest::TearDown();
    }
    // Merges one answer to the request of name with size; the alerts it gave.
    std::string merge(const std::string& answer, const QString& name, int64_t size) {
        TCoreAnswer read;
        EXPECT_TRUE(read.Read(answer)) << read.Error() << "\n" << answer;
        if (!read.Doc()) return "unparsed";
        TWebThread::AddCoreToLocalData(read, name, size);
        return AlertsFlush().alerts;
    }
    std::string local(const QString& name) { return testsupport::readBytes(LogDataDir + name); }
    QStringList files(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }
    QString scratch() { return tmp_.path() + "server-copy"; }
};

}  // namespace fetchtest
