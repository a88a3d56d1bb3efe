#pragma once
// Small helpers shared by the test suites.
#include "platform/AnsiCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

class QCoreApplication;

namespace testsupport {

// The suite's application object (a QApplication unless the suite defines this function).
std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv);

// A fresh folder per test; its path ends with '/'.
class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + "/velkaro-test-XXXXXX") {}
    QString path() const { return dir_.path() + "/"; }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir dir_;
};

inline std::string readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

inline bool writeBytes(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

inline bool fileExists(const QString& path) { return QFile::exists(path); }

// A program that writes its arguments, one a line, to "<itself>.args". The list goes to a side
// file first and is renamed into place, so a test that waits for the file never reads it half
// written.
inline bool writeArgsEchoProgram(const QString& path) {
    if (!writeBytes(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.part\"\n"
                          "mv -f \"$0.part\" \"$0.args\"\n"))
        return false;
    return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

// The permission bits of a file or folder; 0 when it does not exist.
inline mode_t fileMode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name), saved_(qgetenv(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (saved_.isEmpty())
            qunsetenv(name_);
        else
            qputenv(name_, saved_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    QByteArray saved_;
};

// A folder that this process cannot write, even as root: it lies below a plain file.
inline QString unwritableFolder(const TempDir& tmp) {
    writeBytes(tmp.file("plain-file"), "x");
    return tmp.file("plain-file") + "/bin";
}

// How often `needle` stands in `hay`, without overlaps.
inline size_t countOf(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

// UTF-8 source text as windows-1250 bytes.
std::string cp(const char* utf8);

inline std::string fixture(const char* name) { return readBytes(QString(VELKARO_FIXTURES) + "/" + name); }

// INI text written in UTF-8 with LF line ends, as the settings files hold it: CR LF and
// windows-1250.
inline std::string iniBytes(const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return plat::WideToAnsi(QString::fromStdString(crlf));
}

// The lines of a text whose lines end with CR LF, without their ends; an unended rest is left out.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> r;
    size_t p = 0, e;
    while ((e = text.find("\r\n", p)) != std::string::npos) {
        r.push_back(text.substr(p, e - p));
        p = e + 2;
    }
    return r;
}

}  // namespace testsupport
