/*
 * Keeps a replayable file of queued rows and turns it back into a queue after a restart. Append
 * adds row lines and mark adds counts, both through write; Read replays them in file order, and
 * Open then rewrites the file with the surviving rows alone. Marks carry no row identity, only
 * counts from the start of the file, so rows must be taken and finished in the order they were
 * appended.
 */
#include "common/uDbLogJournal.h"

#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/udmDbAdoGlob.h"

#include <QSaveFile>

#include <charconv>
#include <vector>

namespace {

// The length counts bytes, not characters: "abc" becomes "3:abc".
void field(std::string& out, std::string_view v) {
    out += std::to_string(v.size());
    out += ':';
    out.append(v);
}

// Reads one "<length>:<bytes>" field at `p`; false at a torn or damaged end.
bool takeField(std::string_view bytes, size_t& p, std::string& v) {
    const size_t colon = bytes.find(':', p);
    // No digits before the colon, or more than 12 of them, means this is not a length.
    if (colon == std::string_view::npos || colon == p || colon - p > 12) return false;
    size_t len = 0;
    const auto [end, ec] = std::from_chars(bytes.data() + p, bytes.data() + colon, len);
    // The length is compared with the bytes left after the colon, so a torn value is refused and
    // nothing is read past the end; p moves only on success.
    if (ec != std::errc() || end != bytes.data() + colon || len > bytes.size() - colon - 1) return false;
    v.assign(bytes.substr(colon + 1, len));
    p = colon + 1 + len;
    return true;
}

bool takeCount(std::string_view line, size_t& n) {
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), n);
    return ec == std::errc() && end == line.data() + line.size() && !line.empty();
}

}  // namespace

std::string TDbLogJournal::RowLine(const TDbLogRec& r) {
    std::string out(1, r.CheckFirst ? 'C' : 'R');
    field(out, r.DTstr);
    field(out, std::to_string(r.Tp1));
    field(out, r.Tp2);
    field(out, r.nm);
    field(out, r.inp);
    field(out, r.val);
    field(out, r.xml);
    out += '\n';
    return out;
}

void TDbLogJournal::Read(std::string_view bytes, std::deque<TDbLogRec>& pending) {
    std::vector<TDbLogRec> rows;
    // Both are row positions from the file's start. Three rows followed by T2 and D1 give takenEnd
    // 2 and done 1: the first row is dropped, the second is flagged CheckFirst and the third is
    // queued as it is.
    size_t done = 0, takenEnd = 0;
    for (size_t p = 0; p < bytes.size();) {
        const char kind = bytes[p++];
        if (kind == 'R' || kind == 'C') {
            TDbLogRec r;
            std::string tp1;
            // A separate position, so a row counts only once all its fields and the closing LF
            // have been read; otherwise the loop ends and the earlier entries stand.
            size_t q = p;
            if (!takeField(bytes, q, r.DTstr) || !takeField(bytes, q, tp1) || !takeField(bytes, q, r.Tp2) ||
                !takeField(bytes, q, r.nm) || !takeField(bytes, q, r.inp) || !takeField(bytes, q, r.val) ||
                !takeField(bytes, q, r.xml) || q >= bytes.size() || bytes[q] != '\n')
                break;
            r.Tp1 = AnStrToIntDef(tp1, 0);
            r.CheckFirst = kind == 'C';
            rows.push_back(std::move(r));
            p = q + 1;
            continue;
        }
        const size_t lf = bytes.find('\n', p);
        size_t n = 0;
        if ((kind != 'T' && kind != 'D') || lf == std::string_view::npos || !takeCount(bytes.substr(p, lf - p), n))
            break;
        // A new pass starts after the rows already done, so its count is added to done and
        // replaces the previous end.
        if (kind == 'T')
            takenEnd = done + n;
        else
            done += n;
        p = lf + 1;
    }
    // Keeps the start index within the rows read when the marks count more than that.
    done = std::min(done, rows.size());
    for (size_t i = done; i < rows.size(); ++i) {
        // The rows of a pass whose end was not noted may be in the table already.
        if (i < takenEnd) rows[i].CheckFirst = true;
        pending.push_back(std::move(rows[i]));
    }
}

bool TDbLogJournal::Open(const QString& path, std::deque<TDbLogRec>& pending, QString& err) {
    file_.close();
    failed_ = false;
    std::deque<TDbLogRec> found;
    {
        QFile old(path);
        if (old.exists()) {
            if (!old.open(QIODevice::ReadOnly)) {
                err = old.errorString();
                return false;
            }
            const QByteArray bytes = old.readAll();
            Read(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), found);
        }
    }
    // The rows that wait, written anew without the marks of the last run; replaced whole, so
    // that a kill meanwhile leaves the old file.
    QSaveFile fresh(path);
    if (!fresh.open(QIODevice::WriteOnly)) {
        err = fresh.errorString();
        return false;
    }
    // RowLine writes flagged rows as 'C', so the need to look them up survives another restart
    // although the marks are gone.
    for (const TDbLogRec& r : found) {
        const std::string line = RowLine(r);
        fresh.write(line.data(), static_cast<qint64>(line.size()));
    }
    if (!fresh.commit()) {
        err = fresh.errorString();
        return false;
    }
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        err = file_.errorString();
        return false;
    }
    // Handed over last, so a failure above leaves pending unchanged.
    for (auto& r : found) pending.push_back(std::move(r));
    return true;
}

void TDbLogJournal::write(std::string_view bytes) {
    if (!file_.isOpen()) return;
    if (file_.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())) return;
    // Logged once until the next Open; later entries are still attempted.
    if (!failed_) AddStrToLogFi(AnU8("Deník fronty databáze nelze zapsat: ") + An(file_.errorString()));
    failed_ = true;
}

void TDbLogJournal::Append(const TDbLogRec& row) { write(RowLine(row)); }

void TDbLogJournal::mark(char kind, size_t n) {
    // D0 would change nothing, but T0 is written because it moves takenEnd back to the rows
    // already done.
    if (n == 0 && kind == 'D') return;
    write(std::string(1, kind) + std::to_string(n) + "\n");
}

void TDbLogJournal::Clear() {
    // Marks count from zero again after this, so rows still waiting would be lost from the
    // journal.
    if (file_.isOpen() && file_.size() > 0) file_.resize(0);
}
