/*
 * Tests the XML attribute and CDATA helpers on small documents parsed by libxml2, the window
 * caption with its version, and the escaping of XML text. Nodes belong to the Doc they come from
 * and are valid only while it lives. The fixture's clock is set to a fixed time, so the lines that
 * the attribute helper logs can be compared together with their time stamps.
 */
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/uVersionUtils.h"
#include "common/uXmlUtils.h"
#include "platform/Clock.h"
#include "tests/support/CommonFixture.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <libxml/parser.h>

namespace {
// Owns the parsed tree. Text that cannot be parsed leaves a null document, whose root is null too,
// so a test can detect it through root().
struct Doc {
    explicit Doc(const char* xml) { doc = xmlReadMemory(xml, static_cast<int>(strlen(xml)), "x.xml", nullptr, 0); }
    ~Doc() { xmlFreeDoc(doc); }
    xmlNodePtr root() const { return xmlDocGetRootElement(doc); }
    xmlDocPtr doc;
};
}  // namespace

class XmlUtils : public testsupport::CommonFolderTest {
protected:
    XmlUtils() : CommonFolderTest(EncodeDateTime(2024, 6, 1, 8, 30, 0, 0)) {}
};

TEST_F(XmlUtils, AttributesWithDefaultsAndDecimals) {
    // 0x9A is š in windows-1250. The e after it is written as \x65 because a plain e is a hex
    // digit and would be read as part of the escape before it.
    Doc d("<?xml version=\"1.0\" encoding=\"windows-1250\"?><r a=\"\x9A\x65\" n=\"1.5\" e=\"\"/>");
    ASSERT_TRUE(d.root());
    EXPECT_EQ(GetAttribute(d.root(), "a", "x"), QString::fromUtf8("še"));
    EXPECT_EQ(GetAttribute(d.root(), "n", "0", true), "1,5");  // Czech decimal separator
    EXPECT_EQ(GetAttribute(d.root(), "missing", "def"), "def");
    EXPECT_EQ(GetAttribute(nullptr, "a", "def"), "def");
    // A missing attribute with a real default, or a null node, is an ordinary case and logs
    // nothing.
    EXPECT_EQ(errLog(), "");
    // An attribute that is present but empty wins over the default and is logged as Empty; the
    // next call, with a null default, is logged as Null.
    EXPECT_EQ(GetAttribute(d.root(), "e", "def"), "");
    EXPECT_EQ(GetAttribute(d.root(), "missing", QString()), QString());
    EXPECT_EQ(errLog(), "08:30:00 Variant is Empty !!!! ***\r\n08:30:00 Variant is Null !!!! ***\r\n");
    QString v;
    EXPECT_TRUE(GetAttributeEx(d.root(), v, "n"));
    EXPECT_EQ(v, "1.5");
    EXPECT_FALSE(GetAttributeEx(d.root(), v, "missing"));
    EXPECT_FALSE(GetAttributeEx(nullptr, v, "n"));
}

TEST_F(XmlUtils, CDataChildIsFoundOrCreated) {
    Doc d("<r><a>text<![CDATA[old]]></a><b>plain</b></r>");
    // The literal has no blanks between elements; libxml2 would turn them into text nodes, and
    // children and next would point to those.
    xmlNodePtr a = d.root()->children;
    xmlNodePtr b = a->next;
    ASSERT_TRUE(GetCDataNode(a));
    EXPECT_FALSE(GetCDataNode(b));
    EXPECT_FALSE(GetCDataNode(nullptr));
    EXPECT_TRUE(SetCDataValue(a, QString::fromUtf8("nový")));
    EXPECT_EQ(XmlToWi(GetCDataNode(a)->content), QString::fromUtf8("nový"));
    // This element has only plain text, so a CDATA section is created for it; the element before
    // had its section overwritten.
    EXPECT_TRUE(SetCDataValue(b, "added"));
    ASSERT_TRUE(GetCDataNode(b));
    EXPECT_EQ(XmlToWi(GetCDataNode(b)->content), "added");
    EXPECT_FALSE(SetCDataValue(nullptr, "x"));
    xmlNodePtr orphan = xmlNewNode(nullptr, BAD_CAST "o");
    EXPECT_FALSE(SetCDataValue(orphan, "x"));  // no document to create the section with
    EXPECT_TRUE(SetCDataValue(orphan, "x", d.doc));
    // The node was never linked into the tree, so freeing the document would not free it.
    xmlFreeNode(orphan);
}

TEST(VersionUtils, CaptionCarriesTheVersion) {
    TFileVersion v{2, 5, 1, 300};
    EXPECT_EQ(MainFormCaptionText("Quillon", "%s v.%d.%d.%d.%d", &v), "Quillon v.2.5.1.300 (RX)");
    EXPECT_EQ(MainFormCaptionText("Quillon", "", &v), "Quillon (RX)");
    EXPECT_EQ(MainFormCaptionText("Quillon", "%s v.%d.%d.%d.%d", nullptr), "Quillon (RX)");
    // The format decides what appears: without %s the name is left out, and the version parts it
    // does not ask for are dropped.
    EXPECT_EQ(MainFormCaptionText("Quillon", "v.%d.%d", &v), "v.2.5 (RX)");
    QWidget w;
    w.setWindowTitle("Quillon");
    SetMainFormCaption(&w, "%s v.%d.%d.%d.%d");
    // Built from the current title, a second call would add the version twice.
    SetMainFormCaption(&w, "%s v.%d.%d.%d.%d");  // the designed caption is kept from the first call
    QString ver;
    ASSERT_TRUE(GetFileVersionStr(ver));
    EXPECT_EQ(w.windowTitle(), "Quillon v." + ver + " (RX)");
    EXPECT_EQ(vDefaultCaption, "Quillon");
    TFileVersion other;
    EXPECT_FALSE(GetFileVersion(other, "/bin/sh"));
}

TEST(XmlEscape, FlagsChooseQuotesAndControlCharacters) {
    const std::string text = "a&<>\"'\t\n\r\x01z";
    // The ampersand and '<' are escaped with any flags, '>' in every case but xeAttr. With
    // xeCtrlRef tab, LF and CR become references, but 0x01 becomes a blank, since XML 1.0 does not
    // allow it even as a reference.
    struct Case { unsigned flags; const char* expected; } cases[] = {
        {0, "a&amp;&lt;&gt;\"'\t\n\r\x01z"},
        {xeQuot | xeApos, "a&amp;&lt;&gt;&quot;&apos;\t\n\r\x01z"},
        {xeQuot | xeCtrlBlank, "a&amp;&lt;&gt;&quot;'    z"},
        {xeQuot | xeApos | xeCtrlRef, "a&amp;&lt;&gt;&quot;&apos;&#9;&#10;&#13; z"},
        {xeAttr, "a&amp;&lt;>&quot;'\t\n\r\x01z"},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlEscAn(text, c.flags), c.expected) << c.flags;
}

TEST(XmlEscape, UnescapingGivesBackWhatWasEscapedAndLeavesStrayAmpersands) {
    // Holds only tab, LF and CR as control characters; others are turned into blanks and could not
    // come back.
    const std::string text = "a&<>\"'\t\n\r\x9a|C:\\P&G\\";
    EXPECT_EQ(XmlUnEscAn(XmlEscAn(text, xeQuot | xeApos | xeCtrlRef)), text);
    // Decoded are the hex and the decimal reference, 0x41 and 66. A name without its semicolon,
    // the number 300, which does not fit a byte, an unknown name and an empty reference stay as
    // they are.
    EXPECT_EQ(XmlUnEscAn("&#x41;&#66;&amp&#300;&unknown; & &#;"), "AB&amp&#300;&unknown; & &#;");
}
