#pragma once
// Status files for the companion web server: the shift that the main window shows, one entry per
// row of the main workplace grid, in webparts/data/YYYY/MM/data_YYYYMMDD-<shift>.json below the
// program's folder (shift + 10 when the window begins the evening before). Compact JSON in
// UTF-8 without a byte order mark, the members always in the same order, as the web pages read
// them. Main thread only.
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Called by the main timer when WebJsonDueTime has passed (and the files are switched on);
// exeDir is the program's folder, ending '/'. The file is written under a temporary name and
// renamed into place, so the web server never reads half a file. A failure to write is reported
// once in the events window, and again only after a write succeeded in between.
void WebJsonToFileProc(const QString& exeDir);

// The file of the shown shift and its text; false when nothing is to be written (not exactly one
// shift chosen, no day selected, no rows).
struct TWebJsonFile {
    QString Path;
    std::string Json;
};
bool WebJsonBuild(const QString& exeDir, TDateTime now, TWebJsonFile& out);

// "yyyy-mm-ddThh:nn:ss.zzzZ" of a local time (not converted to UTC: the pages show it as it is).
std::string WebJsonTime(TDateTime dt);

// Writes JSON in the order of the calls (a document object would sort its members): compact, with
// strings escaped and written as UTF-8.
class TJsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(std::string_view name);
    void String(std::string_view utf8);
    void String(const QString& text);
    void String(const char* utf8) { String(std::string_view(utf8)); }
    void Number(double value);  // shortest form that reads back the same; no fraction when whole
    void Number(int64_t value);
    const std::string& Text() const { return out_; }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);
    void quoted(std::string_view utf8);
    std::string out_;
    std::vector<bool> first_;  // per open object or array: nothing written into it yet
    bool afterKey_ = false;
};

// Forgets that a write error was reported (tests).
void WebJsonReset();
