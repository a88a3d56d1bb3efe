// The status window of the supervisors: each test e-mail button asks for its own supervisor's
// slot, and the port written before the window exists is shown once it does.
#include "collector/engine/uCoreInspektor.h"
#include "tests/collector/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(InspektorWindowTest, ButtonsRequestTheirSupervisorAndThePortIsShown) {
    std::vector<int> asked;
    enginetest::FakeInspLink link;
    link.onEml = [&](int slot) { asked.push_back(slot); };
    CoreInspektorSetPort(8182);
    {
        TfCoreInspektor win;
        EXPECT_EQ(fCoreInspektor, &win);
        EXPECT_EQ(win.findChild<QLabel*>("lblPort")->text(), "8182");
        win.findChild<QPushButton*>("btnSvcEml")->click();
        win.findChild<QPushButton*>("btnViewEml")->click();
        EXPECT_EQ(asked, (std::vector<int>{2, 1}));

        CoreInspektorUpdate(true, false);
        EXPECT_EQ(win.lblSvcStt->text(), "Připojen");
        EXPECT_TRUE(win.lblSvcStt->font().bold());
        EXPECT_EQ(win.lblViewStt->text(), "Odpojen");
        EXPECT_FALSE(win.lblViewStt->font().bold());
        CoreInspektorUpdate(false, true);
        EXPECT_EQ(win.lblSvcStt->text(), "Odpojen");
        EXPECT_FALSE(win.lblSvcStt->font().bold());
        EXPECT_EQ(win.lblViewStt->text(), "Připojen");
        EXPECT_TRUE(win.lblViewStt->font().bold());
        CoreInspektorSetPort(18182);
        EXPECT_EQ(win.lblPort->text(), "18182");
    }
    EXPECT_EQ(fCoreInspektor, nullptr);
    CoreInspektorUpdate(true, true);  // no window: nothing to do
}

}  // namespace
