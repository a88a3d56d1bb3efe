// Reference-counted objects and channels made from connection texts.
#include "common/uci_ICommunicationInterface.h"
#include "common/ui_MyInterfacedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class IProbe {
public:
    virtual ~IProbe() = default;
    virtual int Value() const = 0;
};
class IOther {
public:
    virtual ~IOther() = default;
};

// Atomic because in the thread test the last release, and with it the destructor, can run on any
// of the workers.
std::atomic<int> destroyed{0};
std::vector<TMyInterfacedObject*> keptByCtor;  // references a constructor handed out and kept

// A constructor that hands out references to itself while it runs.
class TProbe : public TMyInterfacedObject, public IProbe {
public:
    // Brings the count up and back down twice before any owner outside exists. If a drop to zero
    // destroyed the object here, Create would return a pointer to a dead object and destroyed
    // would already be 1.
    explicit TProbe(bool keep) {
        std::shared_ptr<IProbe> self;
        EXPECT_TRUE(QueryInterface(self));  // a shared_ptr taken and dropped
        self.reset();
        _AddRef();
        _Release();
        // This reference has no shared_ptr behind it, so the test that passes true must give it
        // back with _Release, or the object is never destroyed.
        if (keep) {
            _AddRef();
            keptByCtor.push_back(this);
        }
    }
    ~TProbe() override { ++destroyed; }
    int Value() const override { return 7; }
};

class CommObjTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroyed = 0;
        // The vector holds raw pointers, so clearing it releases nothing; a test that kept a
        // reference must have returned it before.
        keptByCtor.clear();
    }
};

TEST_F(CommObjTest, ObjectSurvivesReferencesDroppedInItsConstructorAndGoesOnce) {
    auto obj = TMyInterfacedObject::Create<TProbe>(false);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->RefCount(), 1);

    std::shared_ptr<IProbe> probe;
    ASSERT_TRUE(obj->QueryInterface(probe));
    EXPECT_EQ(probe->Value(), 7);
    // TProbe does not derive from IOther, so the query fails and the pointer stays null.
    std::shared_ptr<IOther> other;
    EXPECT_FALSE(obj->QueryInterface(other));
    EXPECT_EQ(other, nullptr);

    obj.reset();
    EXPECT_EQ(destroyed, 0) << "the interface reference still holds it";
    probe.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(CommObjTest, ExplicitReferenceOutlivesTheSharedPointers) {
    auto obj = TMyInterfacedObject::Create<TProbe>(true);
    ASSERT_EQ(keptByCtor.size(), 1u);
    // One reference is the constructor's own _AddRef, the other stands for the shared_ptr that
    // Create returned.
    EXPECT_EQ(obj->RefCount(), 2);
    obj.reset();
    EXPECT_EQ(destroyed, 0);

    // A shared_ptr asked for after the last group went holds the object again.
    std::shared_ptr<IProbe> again;
    ASSERT_TRUE(keptByCtor[0]->QueryInterface(again));
    // QueryInterface raised the count from 1 to 2 and this call returns it to 1, so from here only
    // again keeps the object alive.
    EXPECT_EQ(keptByCtor[0]->_Release(), 1);
    EXPECT_EQ(destroyed, 0);
    again.reset();
    EXPECT_EQ(destroyed, 1);
}

// A destructor that takes and drops a reference (unregistering itself somewhere, say).
class TTouchyDtor : public TMyInterfacedObject {
public:
    // The count has already run out when this body starts. If the _Release acted on reaching zero
    // once more, the destructor would be entered a second time for the same object.
    ~TTouchyDtor() override {
        _AddRef();
        _Release();
        ++destroyed;
    }
};

TEST_F(CommObjTest, ReferenceDroppedDuringDestructionDoesNotDestroyAgain) {
    auto obj = TMyInterfacedObject::Create<TTouchyDtor>();
    obj.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(CommObjTest, ReferencesFromManyThreadsDestroyOnce) {
    for (int round = 0; round < 20; ++round) {
        auto obj = TMyInterfacedObject::Create<TProbe>(false);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread owns a shared_ptr of its own, so the main thread can drop obj while the
            // workers still count up and down. The result is read only after every join.
            threads.emplace_back([o = obj] {
                for (int i = 0; i < 500; ++i) {
                    auto copy = o;
                    o->_AddRef();
                    o->_Release();
                }
            });
        }
        obj.reset();
        for (auto& t : threads) t.join();
        // The counter is not cleared between rounds, so round 0 must leave 1 and round 19 must
        // leave 20.
        EXPECT_EQ(destroyed, round + 1);
    }
}

// ---- Channels from connection texts ----

AnsiString lastConnText;

class TFakeComm : public TMyInterfacedObject, public ICommunicationInterface {
public:
    // Keeps the text as the provider received it, so a test can see what the parser made of the
    // original.
    explicit TFakeComm(const AnsiString& text) { lastConnText = text; }
    bool GetActive() const override { return false; }
    void SetActive(bool) override {}
    void WriteStr(const AnsiString&) override {}
    AnsiString ReadStr() override { return {}; }
};
// Reference-counted but without ICommunicationInterface, so a provider can succeed in making it
// and the request for a channel still has to fail.
class TNoChannel : public TMyInterfacedObject {
public:
    explicit TNoChannel(const AnsiString&) {}
};

class ConnStrTest : public ::testing::Test {
protected:
    void SetUp() override {
        lastConnText.clear();
        CommProviders().Register("TEST", [](const AnsiString& t) -> std::shared_ptr<TMyInterfacedObject> {
            return TMyInterfacedObject::Create<TFakeComm>(t);
        });
        CommProviders().Register("NOCHAN", [](const AnsiString& t) -> std::shared_ptr<TMyInterfacedObject> {
            return TMyInterfacedObject::Create<TNoChannel>(t);
        });
        CommProviders().Register("NULL", [](const AnsiString&) { return std::shared_ptr<TMyInterfacedObject>(); });
    }
    // The registry outlives each test. After the test that removes TEST itself, this call finds
    // that name gone already, and the result is ignored.
    void TearDown() override {
        for (const char* n : {"TEST", "NOCHAN", "NULL"}) CommProviders().Unregister(n);
    }
};

TEST_F(ConnStrTest, ProviderGetsThePairsWithoutBlanksOnePerLine) {
    std::shared_ptr<ICommunicationInterface> ch;
    // The first two pairs are parted by a semicolon and a line break together, which must still
    // give a single '\n' in the result.
    ASSERT_TRUE(CreateCommFromConnStr(" provider = TEST ;\r\n comport = 3 ; baudrate=9600", ch));
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(lastConnText, "provider=TEST\ncomport=3\nbaudrate=9600");
    // Key lookup ignores case, so BaudRate finds baudrate, and an absent key gives an empty text.
    // Provider names, by contrast, compare exactly.
    EXPECT_EQ(CommConnValue(lastConnText, "BaudRate"), "9600");
    EXPECT_EQ(CommConnValue(lastConnText, "parity"), "");
}

TEST_F(ConnStrTest, RefusedTexts) {
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"comport=3;baudrate=9600", "no provider key"},
        {"provider=;comport=3", "empty provider"},
        {"provider=UNKNOWN;comport=3", "unregistered provider"},
        {"provider=test;comport=3", "provider names compare exactly"},
        {"provider=NOCHAN", "object without a channel"},
        {"provider=NULL", "provider made nothing"},
    };
    for (const auto& c : cases) {
        // A fresh pointer for each text shows that a refusal leaves it null, including the case
        // where an object was made but has no channel.
        std::shared_ptr<ICommunicationInterface> ch;
        EXPECT_FALSE(CreateCommFromConnStr(c.text, ch)) << c.why;
        EXPECT_EQ(ch, nullptr) << c.why;
    }
}

TEST_F(ConnStrTest, SerialProviderIsBuiltIn) {
    TCommProviderClass cls;
    // SetUp registers only TEST, NOCHAN and NULL, so this name must come from the registry itself.
    EXPECT_TRUE(FindCommProvider("SERIAL_PORT", cls));
    EXPECT_TRUE(CommProviders().Unregister("TEST"));
    EXPECT_FALSE(FindCommProvider("TEST", cls));
}

}  // namespace
