/*
 * Reads protocol lines in place by plain text searches. NextElement checks the tag and notes where
 * the element closes, then NextAttr is called until it returns false; the views handed out point
 * into the caller's line, which must outlive them.
 */
#include "common/uInspProtocol.h"

#include "common/uXmlUtils.h"

#include <algorithm>

namespace {

constexpr auto npos = std::string_view::npos;

const char* const kTagNames[] = {"", "tvk", "act", "tvj", "mem", "cmd", "sst", "ppa", "htk", "app", "sys", "name", "hndl"};
// Index 0 belongs to number 13, so iaCon, 14, finds "con" at index 1; the order must match the
// enum's.
const char* const kAttrNames[] = {"all", "con", "run", "spd", "typ", "quit", "err", "lin", "selfname",
                                  "scrmode", "usr", "prg", "svc", "pro", "win", "eml", "rst"};

}  // namespace

int InspTagNo(std::string_view tag) {
    for (int i = itTvk; i <= itHndl; ++i)
        if (tag == kTagNames[i]) return i;
    return 0;
}

int InspAttrNo(std::string_view name) {
    for (int i = iaAll; i <= iaRst; ++i)
        if (name == kAttrNames[i - iaAll]) return i;
    return 0;
}

const char* InspAttrName(int attr) { return attr >= iaAll && attr <= iaRst ? kAttrNames[attr - iaAll] : ""; }

AnsiString InspAttrEsc(std::string_view value) { return XmlEscAn(value, xeAttr | xeCtrlBlank); }

TInspAttrFound InspNextAttr(std::string_view line, size_t from) {
    TInspAttrFound a;
    // With the text ' con="1" ' searched from 0, eq is 4 and cq 7, which gives nameStart 1, the
    // value 1 and next 9.
    const size_t eq = line.find("=\"", from);
    if (eq == npos) return a;
    const size_t cq = line.find("\" ", eq + 2);
    if (cq == npos) return a;
    const size_t bl = line.rfind(' ', eq);
    a.nameStart = bl == npos ? 0 : bl + 1;
    a.name = line.substr(a.nameStart, eq - a.nameStart);
    a.value = line.substr(eq + 2, cq - eq - 2);
    a.next = cq + 2;
    a.found = true;
    return a;
}

bool TInspElementWalk::NextElement() {
    if (ended_) return false;
    // Behind the last element's "/>", or behind its last attribute when a value ran past it.
    if (tag_ != 0) pos_ = std::max(close_ + 2, attrPos_);
    tag_ = 0;
    attr_ = {};
    const size_t lt = line_.find('<', pos_);
    const size_t bl = lt == npos ? npos : line_.find(' ', lt);
    const size_t sl = bl == npos ? npos : line_.find("/>", bl);
    // A failed search passes npos down the chain, so the tag is cut out only when all three marks
    // were found.
    const int tag = sl == npos ? 0 : InspTagNo(line_.substr(lt + 1, bl - lt - 1));
    if (tag == 0) {
        ended_ = true;
        return false;
    }
    tag_ = tag;
    tagText_ = line_.substr(lt + 1, bl - lt - 1);
    close_ = sl;
    attrPos_ = bl;
    return true;
}

bool TInspElementWalk::NextAttr() {
    if (tag_ == 0) return false;
    const TInspAttrFound a = InspNextAttr(line_, attrPos_);
    // The search covers the whole line and may hit a later element's attribute; attrPos_ then
    // stays put, so a repeated call fails again.
    if (!a.found || a.nameStart >= close_) {
        attr_ = {};
        return false;
    }
    attr_ = a;
    attrPos_ = a.next;
    return true;
}
