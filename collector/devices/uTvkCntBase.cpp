/*
 * Keeps the counter readings of one block of workplaces in an ini file and later puts them back as
 * counting bases. Saving writes CntInBak together with the two identity numbers; restoring
 * compares those with the live record and then sets CntInRun. Both directions get the file from
 * the block number and the section from ModulName, so these must agree between runs.
 */
#include "collector/devices/uTvkCntBase.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Files.h"
#include "platform/IniFile.h"

#include <string>

namespace {

// Workplace 45 belongs to block 45 / 20 = 2, which covers indexes 40 to 59.
constexpr int kTvkPerBlock = 20;  // the block of one device thread

QString basePath(int block) { return CfgGlobDirX + "TvkCntBase" + QString::number(block) + ".ini"; }

std::string counterKey(int n) { return "Cnt" + std::to_string(n); }

}  // namespace

bool TvkCntBaseSave(int block) {
    plat::IniDocument doc;
    bool any = false;
    for (int i = block * kTvkPerBlock; i < (block + 1) * kTvkPerBlock && TvkNdxOk(i); ++i) {
        const TModulRec& r = aTvkCore[static_cast<size_t>(i)];
        if (!r.SNFrom || !plat::IniDocument::validSectionName(r.ModulName)) continue;
        doc.setValue(r.ModulName, "ProductID", AnIntToStr(r.ProductID.load()));
        doc.setValue(r.ModulName, "SerialNo", AnIntToStr(r.SerialNo.load()));
        for (int n = 1; n <= 3; ++n) doc.setValue(r.ModulName, counterKey(n), AnIntToStr(r.CntInBak[n].load()));
        any = true;
    }
    // With no identified workplace the existing file stays as it is, and that counts as success.
    if (!any) return true;
    if (plat::ReplaceFileAtomic(basePath(block), doc.serialize())) return true;
    AddStrToLogFi("TvkCntBaseSave " + An(basePath(block)));
    return false;
}

void TvkCntBaseRestore(int Ndx) {
    if (!TvkNdxOk(Ndx)) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(Ndx)];
    if (!r.SNFrom) return;  // the device's identity is not known: nothing can be trusted
    plat::ReadOnlyFile f(basePath(Ndx / kTvkPerBlock));
    std::string bytes;
    if (!f.isOpen() || !f.readAll(bytes)) return;
    const plat::IniDocument doc(bytes);
    const std::string& sec = r.ModulName;
    if (!doc.sectionExists(sec) || doc.readInteger(sec, "ProductID", -1) != r.ProductID ||
        doc.readInteger(sec, "SerialNo", -1) != r.SerialNo)
        return;
    for (int n = 1; n <= 3; ++n) {
        // A value other than -1 is a reading from this run and takes precedence over the file.
        if (r.CntInBak[n] != -1) continue;
        const int32_t base = doc.readInteger(sec, counterKey(n), -1);
        const int32_t reading = r.CntInRun[n];
        // With 100 kept, 130 read and CntErr 50 the base becomes 100. A missing key gives -1 and
        // changes nothing.
        if (base >= 0 && base < reading && reading - base < r.CntErr) r.CntInRun[n] = base;
    }
}
