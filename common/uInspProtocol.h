#pragma once
// The lines of the supervision protocol as both of its ends read them: the request and answer
// elements "<tag name="value" ... />" with the numbers of their tags and attribute names, the
// walk over the elements of a line and over the attributes of an element, and the escaping of
// an attribute value. The collector's supervision server answers requests with it; the
// supervision clients (QuillonService, QuillonView) read its answers and report lines with it.
//
// The reading is the protocol's own, not XML: an element is "<", its tag, a blank and the first
// "/>" after that blank; an attribute is name="value" whose value runs up to the next quote that
// a blank follows. Values are written escaped (InspAttrEsc), so a well-behaved peer's value never
// holds that closer.
#include "platform/AnsiCodec.h"

#include <cstddef>
#include <string_view>

// Tags of the elements, numbered as the protocol numbers them; 0 is not a tag.
enum TInspTag : int {
    itTvk = 1, itAct, itTvj, itMem, itCmd, itSst, itPpa, itHtk, itApp, itSys, itName, itHndl
};
// Attribute names, numbered 13..29 after the tags; 0 is not a known name.
enum TInspAttr : int {
    iaAll = 13, iaCon, iaRun, iaSpd, iaTyp, iaQuit, iaErr, iaLin, iaSelfname, iaScrmode, iaUsr, iaPrg, iaSvc,
    iaPro, iaWin, iaEml, iaRst
};

// Exact, case-sensitive lookups; 0 when unknown.
int InspTagNo(std::string_view tag);
int InspAttrNo(std::string_view name);
// The name of a known attribute number; "" for any other number.
const char* InspAttrName(int attr);
// A list tag (sst, ppa, htk, app, sys): answered with one "lin" per line of its list.
inline bool InspListTag(int tag) { return tag >= itSst && tag <= itSys; }

// An attribute value as either end writes it: & " < as entities ('>' stays, as in an action's
// "->>"), control characters as blanks, so that no value can close its quotes or break the line.
AnsiString InspAttrEsc(std::string_view value);

// The first attribute name="value" found from `from` on; found is false when there is none.
// The name is the text between the blank before "=\"" and it.
struct TInspAttrFound {
    bool found = false;
    size_t nameStart = 0;
    std::string_view name, value;  // the value as it stands, still escaped
    size_t next = 0;               // behind the value's closing quote and blank
};
TInspAttrFound InspNextAttr(std::string_view line, size_t from);

// The elements of one line, from a position on (behind "<que>" or "<answ>"), and the
// attributes of each element in turn.
class TInspElementWalk {
public:
    TInspElementWalk(std::string_view line, size_t from) : line_(line), pos_(from) {}

    // Steps to the next element; false at the end of the line, and at the first element that
    // is not whole or whose tag is unknown (the walk ends there).
    bool NextElement();
    int Tag() const { return tag_; }
    std::string_view TagText() const { return tagText_; }

    // Steps to the element's next attribute; false when no further one begins before the
    // element's "/>" (and so on every later call for this element).
    bool NextAttr();
    int Attr() const { return attr_.found ? InspAttrNo(attr_.name) : 0; }
    std::string_view AttrName() const { return attr_.name; }
    std::string_view Value() const { return attr_.value; }

private:
    std::string_view line_;
    size_t pos_;         // where the search for the next element begins
    size_t attrPos_ = 0;  // where the search for the element's next attribute begins
    size_t close_ = 0;    // the element's "/>"
    int tag_ = 0;
    std::string_view tagText_;
    TInspAttrFound attr_;
    bool ended_ = false;
};
