// The walk over the supervision protocol's lines that the server and the clients share: which
// elements and attributes it yields, where it stops, and the escaping of the values both write.
#include "common/uInspProtocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "tag name=value ..." per element, elements joined by '|'; an unknown name shows as "?name".
std::string walked(std::string_view line, size_t from) {
    std::string out;
    // The attributes of an element must be drained before the next NextElement, as the inner loop
    // does. Attr() gives 0 for a name that is not in the table, while AttrName() still returns its
    // text.
    TInspElementWalk walk(line, from);
    while (walk.NextElement()) {
        if (!out.empty()) out += '|';
        out += walk.TagText();
        while (walk.NextAttr()) {
            out += walk.Attr() ? " " : " ?";
            out += std::string(walk.AttrName()) + "=" + std::string(walk.Value());
        }
    }
    return out;
}

TEST(InspProtocolTest, TheWalkYieldsWholeElementsOfKnownTagsAndTheirAttributes) {
    // An unknown attribute is reported and the walk goes on, but an unknown tag stops it, so the
    // valid act element behind foo is not reached. In the last case the quoted value contains "/>"
    // and "<act"; neither counts as markup, and mem is the next element.
    struct Case {
        const char* what;
        const char* line;
        const char* walked;
    } cases[] = {
        {"answer", "<answ> <tvk all=\"3\" con=\"2\" /> <mem all=\"12\" /> </answ>", "tvk all=3 con=2|mem all=12"},
        {"request with a list tag", "<que> <sst /> <name usr=\"\" prg=\"\" /> </que>", "sst|name usr= prg="},
        {"an attribute behind the element's end is the next one's", "<que> <tvk /> <act all=\"1\" /> </que>",
         "tvk|act all=1"},
        {"an unknown name is yielded, the caller decides", "<que> <cmd foo=\"1\" quit=\"\" /> </que>",
         "cmd ?foo=1 quit="},
        {"an unknown tag ends the walk", "<que> <tvk all=\"\" /> <foo x=\"\" /> <act all=\"\" /> </que>", "tvk all="},
        {"an element without its end ends the walk", "<que> <tvk all=\"1\" </que>", ""},
        {"tags are case-sensitive", "<que> <TVK all=\"1\" /> </que>", ""},
        {"a value running past \"/>\" moves the next element behind it",
         "<que> <tvk all=\"a /> <act\" /> <mem all=\"\" /> </que>", "tvk all=a /> <act|mem all="},
    };
    // 5 is the length of "<que>"; in the "<answ>" line it lands on the closing ">", which the walk
    // passes over.
    for (const Case& c : cases) EXPECT_EQ(walked(c.line, 5), c.walked) << c.what;
}

TEST(InspProtocolTest, NamesAndNumbersAreOneTable) {
    EXPECT_EQ(InspTagNo("tvk"), itTvk);
    EXPECT_EQ(InspTagNo("hndl"), itHndl);
    EXPECT_EQ(InspTagNo(""), 0);
    // The round trip needs a name for every number from iaAll to iaRst, so a gap or a doubled name
    // fails here.
    for (int a = iaAll; a <= iaRst; ++a) EXPECT_EQ(InspAttrNo(InspAttrName(a)), a) << a;
    // Numbers outside the table give an empty string, not a null pointer.
    EXPECT_STREQ(InspAttrName(0), "");
    EXPECT_STREQ(InspAttrName(iaRst + 1), "");
    EXPECT_TRUE(InspListTag(itSst) && InspListTag(itSys));
    EXPECT_FALSE(InspListTag(itCmd) || InspListTag(itName));
}

TEST(InspProtocolTest, AValueCanNeitherCloseItsQuotesNorBreakTheLine) {
    // CR and LF each become one space, hence two before the "e"; ">" stays as it is.
    EXPECT_EQ(InspAttrEsc("a\"b<c>&d\r\ne"), "a&quot;b&lt;c>&amp;d  e");
    // The value tries to close its quotes and add an attribute y; escaped, it must come back as
    // one value of x.
    const AnsiString line = " x=\"" + InspAttrEsc("\" y=\"1\" ") + "\" ";
    const TInspAttrFound a = InspNextAttr(line, 0);
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.name, "x");
    // InspNextAttr returns the value still escaped.
    EXPECT_EQ(a.value, "&quot; y=&quot;1&quot; ");
}

}  // namespace
