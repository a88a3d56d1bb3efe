/*
 * Checks language files from lookup to generation: texts by key, translation of live Qt forms,
 * where file names may lead, and writing a file from the existing forms. The fixture points the
 * process-wide AppExeFolder at a temporary bin folder, and the tests put fixture or handwritten
 * XML there before loading it into a TLanguage. Loading does two jobs: it replaces the document
 * that later lookups use and translates the forms that exist at that moment. A form must therefore
 * be built before the load, or be passed to RewriteForm afterwards. Results are read from the
 * widgets, from lookups or from the bytes of the generated file.
 */
#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLanguageForms.h"
#include "common/uUtils.h"
#include "platform/SpecialDirs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include <libxml/parser.h>

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {


// Changes the first debug="0" of a fixture to the wanted level. The fixture has to contain that
// text: otherwise find gives npos and replace throws std::out_of_range.
std::string withDebug(std::string bytes, int level) {
    const std::string from = "debug=\"0\"";
    bytes.replace(bytes.find(from), from.size(), "debug=\"" + std::to_string(level) + "\"");
    return bytes;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too.
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// The executable's folder is a fresh bin/ folder, with the Lang/ folder beside it.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = AppExeFolder;
        QDir().mkpath(tmp_.file("bin"));
        // The path is cleaned because FileName() is compared with paths built from it as plain
        // text.
        AppExeFolder = QDir::cleanPath(tmp_.file("bin"));
    }
    void TearDown() override { AppExeFolder = saved_; }

    QString exe(const QString& name) const { return AppExeFolder + "/" + name; }
    void put(const QString& path, const std::string& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A failed ASSERT leaves put only; the calling test continues and fails at its next check.
        ASSERT_TRUE(writeBytes(path, bytes));
    }
    void putFixture(const char* name, const QString& path, int debug = 0) {
        put(path, withDebug(fixture((std::string("lang/") + name).c_str()), debug));
    }

    testsupport::TempDir tmp_;
    QString saved_;
};

// The form the fixture files translate.
struct TestForm {
    // The form owns all the widgets below through Qt's parent links, so the raw pointers are valid
    // as long as this struct is. It comes first because the constructor hands form.get() to the
    // others.
    std::unique_ptr<QWidget> form;
    QLabel* lbl;
    QPushButton* btn;
    QLineEdit* ed;
    QComboBox* cb;
    QTreeWidget* tv;
    QGroupBox* gb;
    QCheckBox* chk;
    QAction* act;

    // The object names are the keys: the form's must match an element of the language file and the
    // children's the elements inside it. A test that wants a miss passes another name.
    explicit TestForm(const QString& name = "fMainCore") : form(new QWidget) {
        form->setObjectName(name);
        form->setWindowTitle("Form");
        lbl = new QLabel("Level", form.get());
        lbl->setObjectName("lblInfo");
        btn = new QPushButton("Start", form.get());
        btn->setObjectName("btnStart");
        btn->setToolTip("Starts");
        btn->setStyleSheet("color: red");
        ed = new QLineEdit("data", form.get());
        ed->setObjectName("edName");
        cb = new QComboBox(form.get());
        cb->setObjectName("cbMode");
        cb->addItems({"a", "b", "c"});
        cb->setCurrentIndex(2);
        tv = new QTreeWidget(form.get());
        tv->setObjectName("tvList");
        tv->setHeaderLabels({"Place", "State"});
        gb = new QGroupBox("Settings", form.get());
        gb->setObjectName("gbBox");
        // The parent is the group box, not the form, so translation and generation have to descend
        // into nested widgets.
        chk = new QCheckBox("Auto", gb);
        chk->setObjectName("chkAuto");
        act = new QAction("Save", form.get());
        act->setObjectName("actSave");
    }
};

// ---- Texts by key ----

TEST_F(LanguageTest, TextsComeFromTheFileInItsCodePageOrTheDefault) {
    putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"));
    TLanguage lng;
    // Before any load there is no document, so each lookup returns the default it was given.
    EXPECT_EQ(lng.text("Pozor", cp("Výchozí")), cp("Výchozí"));
    EXPECT_EQ(lng.WiText("Pozor", U("Výchozí")), U("Výchozí"));
    EXPECT_TRUE(lng.FileName().isEmpty());

    lng.LoadLngFile("Lng.Cesky.xml");
    EXPECT_EQ(lng.FileName(), exe("Lng.Cesky.xml"));
    EXPECT_EQ(lng.text("Pozor", "x"), cp("Žluťoučký kůň"));
    EXPECT_EQ(lng.WiText("Pozor", "x"), U("Žluťoučký kůň"));
    EXPECT_EQ(lng.text("Chybi", cp("Vše")), cp("Vše"));
    EXPECT_EQ(lng.WiText("BezTextu", "def"), "def");
    // An empty text is a text: the translator blanked it on purpose.
    EXPECT_EQ(lng.text("Prazdny", "def"), "");

    // The helpers go through the process-wide object.
    TLanguage* saved = Language;
    TLanguage empty;
    // Language now points at a local object, so it has to be put back before the test ends. The
    // checks in between use EXPECT, which does not return early and skip that.
    Language = &empty;
    EXPECT_EQ(LngAn("Pozor", "Pozor!"), cp("Pozor!"));
    EXPECT_EQ(LngWi("Pozor", "Pozor!"), U("Pozor!"));
    Language = &lng;
    EXPECT_EQ(LngAn("Pozor", "Pozor!"), cp("Žluťoučký kůň"));
    EXPECT_EQ(LngWi("Vse", "Vše"), U("Vše"));
    Language = saved;
}

TEST_F(LanguageTest, DebugLevelsMarkLookedUpTexts) {
    // Level 3 marks found and missing texts differently, level 4 shows the key instead of the
    // text, and values outside the known levels, here 9 and -1, leave the texts plain.
    struct Case {
        int level;
        const char *found, *missing;
    } cases[] = {
        {0, "All", "D"},     {1, "*All", "*D"},     {2, "[All]", "[D]"}, {3, "[All]", "!D!"},
        {4, "<Vse>", "<Xy>"}, {5, "#All", "#D"},    {9, "All", "D"},     {-1, "All", "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        putFixture("Lng.English.xml", exe("Lng.English.xml"), c.level);
        TLanguage lng;
        lng.LoadLngFile("Lng.English.xml");
        // Debug keeps the number from the file even when it marks nothing.
        EXPECT_EQ(lng.Debug, c.level);
        EXPECT_EQ(lng.text("Vse", "D"), c.found);
        EXPECT_EQ(lng.text("Xy", "D"), c.missing);
        EXPECT_EQ(lng.WiText("Vse", "D"), c.found);
        EXPECT_EQ(lng.WiText("Xy", "D"), c.missing);
    }
}

// ---- Form translation ----

TEST_F(LanguageTest, LoadTranslatesExistingFormsWithDisplayTextsOnly) {
    putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"));
    TestForm f;
    int changes = 0;
    // Connected after the constructor chose index 2, so the counter sees just what the translation
    // causes. It must stay 0: replacing the items may not look like a choice by the user.
    QObject::connect(f.cb, &QComboBox::currentIndexChanged, [&] { ++changes; });

    TLanguage lng;
    // The form is not passed in: loading finds the existing one by its object name.
    lng.LoadLngFile("Lng.Cesky.xml");

    EXPECT_EQ(f.form->windowTitle(), U("Sběr dat"));
    EXPECT_EQ(f.lbl->text(), U("Úroveň signálu"));
    EXPECT_EQ(f.btn->text(), U("Spustit"));
    EXPECT_EQ(f.btn->toolTip(), U("Spustí sběr"));
    // Attributes naming anything but a display text are skipped.
    EXPECT_TRUE(f.btn->isEnabled());
    EXPECT_FALSE(f.btn->isHidden());
    EXPECT_EQ(f.btn->styleSheet(), "color: red");
    EXPECT_EQ(f.btn->objectName(), "btnStart");
    // A line edit's text is data, never a caption.
    EXPECT_EQ(f.ed->text(), "data");
    EXPECT_EQ(f.ed->toolTip(), U("Zadejte jméno"));
    // Items replaced, the selected index kept, a line without value marked.
    ASSERT_EQ(f.cb->count(), 3);
    EXPECT_EQ(f.cb->itemText(0), U("Ruční"));
    // The third line of the list has no value in the file; it gets this text rather than being
    // dropped, so the following indexes would not shift.
    EXPECT_EQ(f.cb->itemText(2), "<Error In Lng File>");
    EXPECT_EQ(f.cb->currentIndex(), 2);
    EXPECT_EQ(changes, 0);
    // Only as many column captions as the view has columns.
    ASSERT_EQ(f.tv->columnCount(), 2);
    EXPECT_EQ(f.tv->headerItem()->text(0), U("Pracoviště"));
    EXPECT_EQ(f.tv->headerItem()->text(1), U("Stav"));
    EXPECT_EQ(f.gb->title(), U("Nastavení"));
    EXPECT_EQ(f.chk->text(), "Automaticky");
    EXPECT_EQ(f.act->text(), U("Uložit"));
    EXPECT_EQ(f.act->toolTip(), U("Uloží nastavení"));
}

TEST_F(LanguageTest, LoadMatchesFormNamesExactlyRewriteIgnoresCase) {
    putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"));
    TestForm f("FMAINCORE");
    TLanguage lng;
    lng.LoadLngFile("Lng.Cesky.xml");
    EXPECT_EQ(f.lbl->text(), "Level");
    // TranslateForm compares names as strictly as the load does; RewriteForm below accepts the
    // different case.
    lng.TranslateForm(f.form.get());
    EXPECT_EQ(f.lbl->text(), "Level");
    lng.RewriteForm(f.form.get());
    EXPECT_EQ(f.lbl->text(), U("Úroveň signálu"));

    TestForm other("fOther");
    lng.RewriteForm(other.form.get());
    EXPECT_EQ(other.lbl->text(), "Level");
    // The second argument replaces the form's own name in the lookup, so a form can take the texts
    // of another one.
    lng.RewriteForm(other.form.get(), "fmaincore");
    EXPECT_EQ(other.lbl->text(), U("Úroveň signálu"));
}

TEST_F(LanguageTest, DebugLevelsMarkFormTexts) {
    // An invalid colour in the table means that the palette must stay as it was.
    const QColor none;
    const QColor green(0, 128, 0), red(255, 0, 0);
    // Levels 1 to 3 put the object name in the hint, and level 4 swaps the two, with the name as
    // caption and the text as hint. Level 5 compares instead: the label already shows the file's
    // text and gets "*" and green, while the button's "Start" differs from "Spustit", so it keeps
    // its own text behind "!", turns red and has the file's caption as hint.
    struct Case {
        int level;
        const char* lblBefore;
        const char *lbl, *lblHint, *btn, *btnHint;
        QColor lblColour, btnColour;
    } cases[] = {
        {0, "Level", "Úroveň signálu", "", "Spustit", "Spustí sběr", none, none},
        {1, "Level", "*Úroveň signálu", "lblInfo", "*Spustit", "btnStart", none, none},
        {2, "Level", "{Úroveň signálu}", "lblInfo", "{Spustit}", "btnStart", none, none},
        {3, "Level", "{Úroveň signálu}", "lblInfo", "{Spustit}", "btnStart", none, none},
        {4, "Level", "<lblInfo>", "Úroveň signálu", "<btnStart>", "Spustit", none, none},
        {5, "Úroveň signálu", "*Úroveň signálu", "Úroveň signálu", "!Start", "Spustit", green, red},
        {7, "Level", "Úroveň signálu", "", "Spustit", "Spustí sběr", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"), c.level);
        // Each level needs a new form, since marks and colours of the previous one would otherwise
        // be compared and marked again.
        TestForm f;
        f.lbl->setText(U(c.lblBefore));
        // Read before the load because the default colour depends on the style and cannot be
        // written into the table.
        const QColor lblWas = f.lbl->palette().color(QPalette::WindowText);
        const QColor btnWas = f.btn->palette().color(QPalette::ButtonText);
        TLanguage lng;
        lng.LoadLngFile("Lng.Cesky.xml");
        EXPECT_EQ(f.lbl->text(), U(c.lbl));
        EXPECT_EQ(f.lbl->toolTip(), U(c.lblHint));
        EXPECT_EQ(f.btn->text(), U(c.btn));
        EXPECT_EQ(f.btn->toolTip(), U(c.btnHint));
        EXPECT_EQ(f.lbl->palette().color(QPalette::WindowText), c.lblColour.isValid() ? c.lblColour : lblWas);
        EXPECT_EQ(f.btn->palette().color(QPalette::ButtonText), c.btnColour.isValid() ? c.btnColour : btnWas);
        // String lists are never marked.
        EXPECT_EQ(f.cb->itemText(0), U("Ruční"));
        // At level 5 an empty text stays empty.
        if (c.level == 5) {
            EXPECT_EQ(f.ed->windowTitle(), "");
        }
    }
}

TEST_F(LanguageTest, StringListsOfEachKindAreReadAndReplaced) {
    QWidget form;
    auto* list = new QListWidget(&form);
    list->addItems({"a", "b"});
    list->setCurrentRow(1);
    // The closing line break does not count as a third, empty line; SetStrings later joins its
    // lines without one at the end.
    auto* memo = new QPlainTextEdit("one\ntwo\n", &form);
    auto* group = new QGroupBox(&form);
    auto* r1 = new QRadioButton("x", group);
    auto* r2 = new QRadioButton("y", group);
    r2->setChecked(true);
    auto* plainGroup = new QGroupBox(&form);

    EXPECT_EQ(GetStrinList(memo).Strings(), QStringList({"one", "two"}));
    EXPECT_EQ(GetStrinList(group).Strings(), QStringList({"x", "y"}));
    // A group box counts as a string list only through its radio buttons. Without them, as for a
    // label, the result tests false.
    EXPECT_FALSE(GetStrinList(plainGroup));
    EXPECT_FALSE(GetStrinList(new QLabel(&form)));

    GetStrinList(memo).SetStrings({"jedna", "dva", "tři"});
    EXPECT_EQ(memo->toPlainText(), U("jedna\ndva\ntři"));
    // A radio group keeps its buttons and the checked one.
    TComponentStrings radios = GetStrinList(group);
    EXPECT_EQ(radios.ItemIndex(), 1);
    // Three texts meet two buttons: the third is ignored and no button is added. Texts go by
    // position, so the checked button stays checked under its new caption.
    radios.SetStrings({"X", "Y", "Z"});
    EXPECT_EQ(r1->text(), "X");
    EXPECT_EQ(r2->text(), "Y");
    EXPECT_TRUE(r2->isChecked());
    TComponentStrings items = GetStrinList(list);
    items.SetStrings({"c", "d", "e"});
    items.SetItemIndex(1);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(2)->text(), "e");
}

// ---- Files and folders ----

TEST_F(LanguageTest, NamesResolveInsideTheProgramsFoldersOnly) {
    putFixture("Lng.English.xml", exe("lng/x.xml"));
    putFixture("Lng.English.xml", tmp_.file("Lang/Lng.English.xml"));
    // This file exists and is valid, so the failures below come from where it lies and not from
    // its absence.
    putFixture("Lng.English.xml", tmp_.file("outside.xml"));
    // Both kinds of slash work, and a leading one means the program's folder, not the root of the
    // file system.
    for (QString name : {U("\\lng\\x.xml"), U("/lng/x.xml"), U("lng/x.xml"), U("lng\\x.xml"), exe("lng/x.xml")}) {
        SCOPED_TRACE(name.toStdString());
        TLanguage lng;
        lng.LoadLngFile(name);
        EXPECT_EQ(lng.FileName(), exe("lng/x.xml"));
        EXPECT_EQ(lng.text("Vse", "D"), "All");
    }
    // The start-up's full name of the Lang folder beside the executable.
    TLanguage lng;
    // Going up with ".." is accepted here because the path ends in the Lang folder beside the
    // executable; FileName() returns it cleaned.
    lng.LoadLngFile(AppExeFolder + "/../Lang/Lng.English.xml");
    EXPECT_EQ(lng.FileName(), QDir::cleanPath(tmp_.file("Lang/Lng.English.xml")));

    // Files elsewhere are not found, however the name is written.
    for (QString name : {U("\\..\\outside.xml"), U("../outside.xml"), tmp_.file("outside.xml")}) {
        SCOPED_TRACE(name.toStdString());
        TLanguage other;
        // A refused name is reported like a missing file, and the object stays without a document.
        EXPECT_THROW(other.LoadLngFile(name), ELanguageError);
        EXPECT_TRUE(other.FileName().isEmpty());
    }
}

TEST_F(LanguageTest, MissingFileFailsWithItsNameAndBrokenFileLeavesNoDocument) {
    TLanguage lng;
    try {
        lng.LoadLngFile("nic.xml");
        FAIL() << "no error";
    } catch (const ELanguageError& e) {
        // The message carries the full path that was tried, not the short name passed in.
        EXPECT_EQ(e.Message(), U("Soubor s překladem:\"") + exe("nic.xml") + U("\" nenalezen!"));
    }

    putFixture("Lng.English.xml", exe("Lng.English.xml"));
    put(exe("broken.xml"), "<language><const>");
    // A good file goes first to show that a broken one does not leave the old document in place.
    // The broken load does not throw: the name becomes empty and lookups fall back to their
    // defaults.
    lng.LoadLngFile("Lng.English.xml");
    lng.LoadLngFile("broken.xml");
    EXPECT_TRUE(lng.FileName().isEmpty());
    EXPECT_EQ(lng.text("Vse", "D"), "D");
}

TEST_F(LanguageTest, DefaultMaskFindsTheSystemsLanguageFiles) {
    putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"));
    putFixture("Lng.English.xml", exe("Lng.English.xml"));
    // Without a declaration the file is still read as windows-1250.
    put(exe("default.lng.xml"), cp("<language name=\"Výchozí\" default=\"1\"><const><Vse text=\"V\"/></const></language>"));
    put(exe("Lng.Broken.xml"), "not xml");
    // Marked as default too, but its name does not fit the default mask, so it may neither be
    // listed nor be chosen by GetDefaultFileName.
    put(exe("other.xml"), "<language name=\"Other\" default=\"true\"/>");
    put(exe("sub/Lng.Sub.xml"), "<language name=\"Sub\"/>");

    TLanguage lng;
    QStringList names;
    lng.SetStringList(names);
    // The unreadable file is left out of the names offered here, while Languages() below keeps it
    // as a fourth entry with the name "?".
    EXPECT_EQ(names, QStringList({U("Čeština"), U("English"), U("Výchozí")}));

    lng.RefreshLanguages(lng.Mask);
    ASSERT_EQ(lng.Languages().size(), 4u);
    EXPECT_EQ(lng.Languages()[0].FileName, "Lng.Broken.xml");
    EXPECT_EQ(lng.Languages()[0].Item->LngName(), "?");
    EXPECT_EQ(lng.Languages()[1].Item->LngName(), U("Čeština"));
    EXPECT_EQ(lng.Languages()[1].Item->LngFileName(), exe("Lng.Cesky.xml"));
    EXPECT_EQ(lng.Languages()[1].Item->LngFlagBitmap(), nullptr);

    EXPECT_EQ(lng.GetFileNameFromLanguageName("English"), exe("Lng.English.xml"));
    EXPECT_EQ(lng.GetFileNameFromLanguageID(1029), exe("Lng.Cesky.xml"));
    // An unknown number gives an empty name, not the default file.
    EXPECT_EQ(lng.GetFileNameFromLanguageID(7), "");
    // "False" in any case and 0 are false; a non-zero number is true.
    EXPECT_EQ(lng.GetDefaultFileName(), exe("default.lng.xml"));

    lng.LoadLanguage("English");
    EXPECT_EQ(lng.text("Vse", "D"), "All");
    // A language that no file offers loads the default file instead of failing.
    lng.LoadLanguage("Klingon");
    EXPECT_EQ(lng.FileName(), exe("default.lng.xml"));

    // 25 is the length of the XML text in bytes. The language name is read from the node's
    // Language attribute, and the document is freed right after the load.
    xmlDocPtr doc = xmlReadMemory("<cfg Language=\"English\"/>", 25, nullptr, nullptr, 0);
    lng.LoadLanguage(xmlDocGetRootElement(doc), false);
    xmlFreeDoc(doc);
    EXPECT_EQ(lng.FileName(), exe("Lng.English.xml"));

    QStringList files;
    // Five files in the program's folder and one in sub make 6. The masks are split at the
    // semicolon, and the entries carry no folder.
    EXPECT_EQ(GetListOfLngFiles(files, "*.xml;sub/*.xml"), 6);
    EXPECT_EQ(files.last(), "Lng.Sub.xml");
    // The list is emptied even when nothing matches, so results of an earlier call do not remain.
    EXPECT_EQ(GetListOfLngFiles(files, "missing/*.xml"), 0);
    EXPECT_TRUE(files.isEmpty());

    for (auto [in, out] : {std::pair{"", "./"}, {"a\\b", "a/b/"}, {"x/", "x/"}}) {
        QString folder = in;
        // The folder is changed in place: backslashes become slashes, one closing slash is ensured
        // and an empty name turns into the current folder.
        KontrolaPath(folder);
        EXPECT_EQ(folder, out);
    }
}

// ---- Generator ----

TEST_F(LanguageTest, GeneratorWritesTheFormsAgainOnEachRun) {
    TestForm f;
    f.form->setWindowTitle(U("Sběr dat"));
    f.lbl->setText(U("Úroveň"));
    f.cb->setItemText(0, U("Ruční"));
    f.gb->setToolTip("box");

    ASSERT_TRUE(GenerateLngFile("LngCore.xml"));
    // The leading backslash names the same file. The second run adds the forms again inside the
    // existing forms element, which is why each form line below counts 2 and the forms tag itself
    // 1.
    ASSERT_TRUE(GenerateLngFile("\\LngCore.xml"));
    const std::string bytes = readBytes(exe("LngCore.xml"));

    // rfind with position 0 can match just at the beginning, so this tests how the file starts.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<language name=\"language\">\n\t<forms>\n", 0),
              0u)
        << bytes;
    EXPECT_EQ(countOf(bytes, "\t\t<fMainCore caption=\"" + cp("Sběr dat") + "\">\n"), 2u);
    EXPECT_EQ(countOf(bytes, "<forms>"), 1u);
    EXPECT_EQ(countOf(bytes, "\t\t\t<lblInfo caption=\"" + cp("Úroveň") + "\"/>\n"), 2u);
    EXPECT_EQ(countOf(bytes, "<btnStart caption=\"Start\" hint=\"Starts\"/>"), 2u);
    EXPECT_EQ(countOf(bytes, "\t\t\t<cbMode>\n\t\t\t\t<items>\n\t\t\t\t\t<item value=\"" + cp("Ruční") + "\"/>\n"
                             "\t\t\t\t\t<item value=\"b\"/>\n"),
              2u);
    EXPECT_EQ(countOf(bytes, "<item value=\"Place\"/>\n\t\t\t\t\t<item value=\"State\"/>"), 2u);
    EXPECT_EQ(countOf(bytes, "<gbBox caption=\"Settings\" hint=\"box\">\n\t\t\t\t<chkAuto caption=\"Auto\"/>"), 2u);
    // No hint is written although Qt's toolTip() returns the action's text when none was set; the
    // hint would only repeat the caption.
    EXPECT_EQ(countOf(bytes, "<actSave caption=\"Save\"/>"), 2u);
    // A line edit's contents are data and Qt's own helper objects are not components.
    EXPECT_EQ(countOf(bytes, "data"), 0u);
    // The tree view has such inner widgets, whose object names Qt begins with "qt_".
    EXPECT_EQ(countOf(bytes, "qt_"), 0u);

    // What the generator wrote translates a form back.
    TestForm g;
    // Renamed so that the load does not match this form; its texts then come from the RewriteForm
    // call, which names fMainCore. The question marks show that the texts were really replaced.
    g.form->setObjectName("fCopy");
    g.lbl->setText("?");
    g.cb->setItemText(0, "?");
    TLanguage lng;
    lng.LoadLngFile("LngCore.xml");
    lng.RewriteForm(g.form.get(), "fMainCore");
    EXPECT_EQ(g.form->windowTitle(), U("Sběr dat"));
    EXPECT_EQ(g.lbl->text(), U("Úroveň"));
    EXPECT_EQ(g.cb->itemText(0), U("Ruční"));
    EXPECT_EQ(g.cb->currentIndex(), 2);

    // An empty name falls back to default.lng.xml in the program's folder.
    ASSERT_TRUE(GenerateLngFile(""));
    EXPECT_TRUE(QFileInfo(exe("default.lng.xml")).isFile());
}

// Where the executable's folder cannot be written (an install in /usr/bin), the generated file
// goes to the local folder and loads from there by the same name.
TEST_F(LanguageTest, AGeneratedFileLoadsWhereTheProgramFolderCannotBeWritten) {
    // Has to be set before generating, since the local folder is taken from this variable; it is
    // put back when the test ends.
    const testsupport::ScopedEnv local(plat::kEnvLocalAppData, tmp_.file("local"));
    AppExeFolder = testsupport::unwritableFolder(tmp_);
    TestForm f;
    f.lbl->setText("Generated");
    ASSERT_TRUE(GenerateLngFile("LngCore.xml"));
    const QString generated = tmp_.file("local/Velkaro/Tarvex/LngCore.xml");
    EXPECT_TRUE(QFileInfo(generated).isFile());

    TLanguage lng;
    lng.LoadLngFile("LngCore.xml");
    EXPECT_EQ(lng.FileName(), generated);
    // The load has already translated this form, so the text is spoiled again to see RewriteForm
    // do it.
    f.lbl->setText("?");
    lng.RewriteForm(f.form.get());
    EXPECT_EQ(f.lbl->text(), "Generated");
}

TEST_F(LanguageTest, RegisteredComponentsGenerateAndTranslateTheirOwnData) {
    // The registry takes a pair per Qt class name: the first function stores the component's data
    // in its XML node, the second reads it back from there. xmlNewProp copies the value, so the
    // local byte array may go; xmlGetProp returns a copy that must be freed.
    SpecialComponents->Register("QSlider", {[](QObject* c, xmlNodePtr node) {
                                                auto v = QByteArray::number(static_cast<QSlider*>(c)->value());
                                                xmlNewProp(node, BAD_CAST "position", BAD_CAST v.constData());
                                            },
                                            [](QObject* c, xmlNodePtr node) {
                                                xmlChar* v = xmlGetProp(node, BAD_CAST "position");
                                                static_cast<QSlider*>(c)->setValue(atoi(reinterpret_cast<char*>(v)));
                                                xmlFree(v);
                                            }});
    QWidget form;
    form.setObjectName("fSlider");
    auto* slider = new QSlider(&form);
    slider->setObjectName("sld");
    slider->setValue(42);
    ASSERT_TRUE(GenerateLngFile("slider.xml"));
    EXPECT_NE(readBytes(exe("slider.xml")).find("<sld position=\"42\"/>"), std::string::npos);

    // Another value than the stored one, so the final 42 can only have come from the file.
    slider->setValue(3);
    TLanguage lng;
    lng.LoadLngFile("slider.xml");
    // The registry is process-wide and would keep these functions for later tests; the load has
    // already used them.
    SpecialComponents->Unregister("QSlider");
    EXPECT_EQ(slider->value(), 42);
}

// ---- Threads ----

TEST_F(LanguageTest, ReadersSeeWholeDocumentsWhileFilesAreLoaded) {
    putFixture("Lng.Cesky.xml", exe("Lng.Cesky.xml"));
    putFixture("Lng.English.xml", exe("Lng.English.xml"));
    TLanguage lng;
    // Loaded before the readers start, so that the default "D" can never be a correct answer: a
    // reader that gets it has seen the object between two documents.
    lng.LoadLngFile("Lng.Cesky.xml");
    const std::string cz = cp("Vše");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                AnsiString t = lng.text("Vse", "D");
                // Either language is right, depending on the moment. Mismatches are counted and
                // checked after the joins instead of being reported from each thread.
                if (t != cz && t != "All") ++wrong;
                ++reads;
            }
        });
    // Loads go on until the readers have read alongside them (on a busy machine the readers
    // may start late).
    while (reads.load() == 0) std::this_thread::yield();
    const int before = reads.load();
    // At least 40 loads run, then more until 100 further reads have happened; the limit of 100000
    // keeps a stalled reader from hanging the test. The loads stay in the test's own thread
    // because they also translate widgets, which Qt allows in the GUI thread only.
    for (int i = 0; i < 40 || (reads.load() < before + 100 && i < 100000); ++i)
        lng.LoadLngFile(i % 2 ? "Lng.Cesky.xml" : "Lng.English.xml");
    // The readers use this function's locals by reference, so they must be stopped and joined
    // before it returns.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads, 0);
}

}  // namespace
