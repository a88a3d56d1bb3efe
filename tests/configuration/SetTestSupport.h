#pragma once
// Shared ground of the configuration editor's tests: a start in fresh folders (common, local,
// program and installation folders inside a temporary folder), a prompt that answers from a
// script and records every box, a fixed adapter list, and the demo's Kordel.ini as the demo
// script writes it.
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "configuration/uSetModel.h"
#include "configuration/uSetStart.h"
#include "configuration/uSetUi.h"
#include "configuration/u_ARPTx.h"
#include "platform/Prompt.h"
#include "platform/SpecialDirs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <mutex>

namespace settest {

// Answers questions from a queue (Yes when it is empty) and records every box.
class ScriptedPrompt final : public plat::IPrompt {
public:
    plat::PromptAnswer ask(const plat::PromptRequest& r) override {
        std::lock_guard g(m_);
        asked.push_back(r);
        if (r.buttons == plat::PromptButtons::Ok) return plat::PromptAnswer::Ok;
        if (answers.empty()) return plat::PromptAnswer::Yes;
        const plat::PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // The texts of the boxes shown, joined.
    QString texts() const {
        std::lock_guard g(m_);
        QString t;
        for (const auto& r : asked) t += r.text + "\n---\n";
        return t;
    }
    std::deque<plat::PromptAnswer> answers;
    std::vector<plat::PromptRequest> asked;

private:
    mutable std::mutex m_;
};

// The demo's Kordel.ini: the text the demo script writes, for the configuration folder given.
inline std::string demoKordelIni(const QString& cfgFolder) {
    const std::string script = testsupport::readBytes(QString(VELKARO_FIXTURES) + "/../../scripts/demo.sh");
    const std::string start = "to_ini >\"$cfg/Kordel.ini\" <<INI\n";
    const size_t b = script.find(start);
    if (b == std::string::npos) return {};
    const size_t e = script.find("\nINI\n", b);
    QString text = QString::fromUtf8(script.substr(b + start.size(), e - b - start.size() + 1));
    QString folder = cfgFolder;
    if (folder.endsWith('/')) folder.chop(1);
    text.replace("$cfg", folder);
    text.replace("\n", "\r\n");
    return plat::WideToAnsi(text);
}

class SetTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {CommonAppDataDir, LocalAppDataDir, CfgGlobDirX, CfgDirLo, LogDataDir,
                  LogReportDir,     LogTempDir,      AppExeFolder, Application_DefDataDir, CfgNameDB};
        env.CommonAppDataDir = tmp.path() + "common/Velkaro/Tarvex/";
        env.LocalAppDataDir = tmp.path() + "local/Velkaro/Tarvex/";
        env.AppExeFolder = tmp.path() + "bin/";
        env.ExePath = QCoreApplication::applicationFilePath();
        env.EtcFile = tmp.path() + "etc/Tarvex.ini";
        for (const QString& d : {env.LocalAppDataDir, env.AppExeFolder}) QDir().mkpath(d);
        // The common folder's key file must exist before ApplyFolderSettings points there.
        QDir().mkpath(env.CommonAppDataDir);
        adapters_ = std::make_unique<TARPManager>([](std::vector<plat::NetAdapter>& out) {
            out = {{"eth0", {}, {{"0.0.0.0", "0.0.0.0"}}}, {"eth1", {}, {{"192.168.5.10", "255.255.255.0"}}}};
            return true;
        });
        SetARPManager(adapters_.get());
        plat::setPrompt(&prompt);
    }
    void TearDown() override {
        plat::setPrompt(nullptr);
        SetARPManager(nullptr);
        InstallSetWindow(nullptr);
        QString* globals[] = {&CommonAppDataDir, &LocalAppDataDir, &CfgGlobDirX, &CfgDirLo,  &LogDataDir,
                              &LogReportDir,     &LogTempDir,      &AppExeFolder, &Application_DefDataDir, &CfgNameDB};
        for (size_t i = 0; i < saved_.size(); ++i) *globals[i] = saved_[i];
    }

    // The configuration folder of a first start (the common folder).
    QString cfg() const { return env.CommonAppDataDir; }
    void writeKordel(const std::string& bytes, const QString& folder = QString()) {
        const QString f = folder.isEmpty() ? cfg() : folder;
        QDir().mkpath(f);
        ASSERT_TRUE(testsupport::writeBytes(f + "Kordel.ini", bytes));
    }
    // Start-up as the program runs it; the model holds what was loaded.
    bool start() {
        SetFormCreateFolders(m, env);
        return SetInit(m);
    }
    std::string kordel() const { return testsupport::readBytes(m.Dirs.CfgGlobDirRef + "Kordel.ini"); }

    testsupport::TempDir tmp;
    TSetEnv env;
    TSetModel m;
    ScriptedPrompt prompt;

private:
    std::vector<QString> saved_;
    std::unique_ptr<TARPManager> adapters_;
};

// A test that runs the real QuillonServer on its folders (the settings it saved there).
class CollectorTest : public SetTest {
protected:
    void TearDown() override {
        collector_.terminate();
        if (!collector_.waitFinished(15000)) collector_.kill();
        SetTest::TearDown();
    }
    static QString collectorExe() { return QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer"; }
    static bool collectorBuilt() { return QFileInfo(collectorExe()).isExecutable(); }
    // Starts it with the test's common, local and runtime folders; its output stays readable.
    bool startCollector() {
        collector_.setEnv(plat::kEnvCommonAppData, tmp.path() + "common");
        collector_.setEnv(plat::kEnvLocalAppData, tmp.path() + "local");
        collector_.setEnv(plat::kEnvRuntimeDir, tmp.path() + "run");
        return collector_.start(collectorExe(), {}, QFileInfo(collectorExe()).absolutePath(),
                                testsupport::ChildProcess::Output::Merged);
    }
    testsupport::ChildProcess collector_;
};

// The test PostgreSQL server of scripts/pg-test-server.sh (host, port, dbname, user, password);
// empty when none runs.
inline std::map<QString, QString> pgSettings() {
    std::map<QString, QString> s;
    for (const QString& part : qEnvironmentVariable("VELKARO_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0) s[part.left(eq)] = part.mid(eq + 1);
    }
    return s;
}

// The node of a list with that name (nullptr when none).
template <typename Rec>
const TSetNode<Rec>* findNode(const std::vector<TSetNode<Rec>>& list, const std::string& name) {
    for (const auto& n : list)
        if (RecName(n.R) == name) return &n;
    return nullptr;
}

}  // namespace settest
