// The agent's settings page in its host's window: the fields it shows, the
// paths it refuses with its two messages, and the selection of file types
// it hands to the enumerations of its own process.
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <set>

#include "cache_agent_fixture.h"
#include "ksd_cmn.h"
#include "platform/registry.h"
#include "qt_application.h"

namespace {

class CachePageTest : public CacheAgentTest {
protected:
    void SetUp() override {
        CacheAgentTest::SetUp();
        ASSERT_EQ(agent_->createPropertyPage(&host_, "", &page_), 0u);
        ASSERT_NE(page_, nullptr);
    }

    void TearDown() override {
        if (page_) {
            EXPECT_EQ(agent_->destroyPropertyPage(), 0);
        }
        CacheAgentTest::TearDown();
    }

    QLineEdit* Field(int id) { return Page()->findChild<QLineEdit*>(QString::number(id)); }
    QCheckBox* Box(int id) { return Page()->findChild<QCheckBox*>(QString::number(id)); }
    QWidget* Page() { return static_cast<QWidget*>(page_); }
    std::string Boxes() { return testsupport::read_file(home_.path("boxes")); }

    QWidget host_;
    void* page_ = nullptr;
};

TEST_F(CachePageTest, ShowsTheSettingsAndAllFileTypes) {
    EXPECT_EQ(Page()->parentWidget(), &host_);
    EXPECT_EQ(Field(1004)->text(), "");
    EXPECT_EQ(Field(1005)->text(), "");
    for (int id : {1013, 1014, 1015, 1016}) EXPECT_TRUE(Box(id)->isChecked()) << id;
    EXPECT_EQ(Box(1016)->text(), "Other");
    // Leaving the page with nothing changed stores nothing wrong: no browser
    // means the desktop's opener, no cache no index file.
    EXPECT_EQ(agent_->validatePropertyPage(), 1);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(CachePageTest, RefusesPathsThatDoNotExist) {
    Field(1004)->setText(QString::fromStdString(home_.path("no-browser")));
    EXPECT_EQ(agent_->validatePropertyPage(), 0);
    EXPECT_NE(Boxes().find("This is not a valid Netscape Browser path name."), std::string::npos) << Boxes();
    Field(1004)->setText("sh");  // a program on PATH
    Field(1005)->setText(QString::fromStdString(home_.path("no-cache")));
    EXPECT_EQ(agent_->validatePropertyPage(), 0);
    EXPECT_NE(Boxes().find("This is not a valid Netscape Cache path name."), std::string::npos) << Boxes();
    std::string stored;
    EXPECT_FALSE(GetRegValue(agent_key().c_str(), "Browser", stored));
}

TEST_F(CachePageTest, StoresThePathsAndSelectsTheTypesOfThisProcess) {
    const std::string entries = browsers_.firefox_profile("p.default");
    for (const char* type : {"text/html", "text/plain", "image/gif", "image/jpeg"})
        browsers_.add_firefox_entry(entries, cachetest::cache2_entry(std::string(":https://example.org/") + type,
                                                                     firefox_head(type), "body"));
    const std::string cache = home_.path("cache");
    std::filesystem::create_directories(cache);
    Field(1004)->setText(QString::fromStdString(home_.dir()));
    Field(1005)->setText(QString::fromStdString(cache));
    Box(1013)->setChecked(false);
    Box(1015)->setChecked(false);
    ASSERT_EQ(agent_->validatePropertyPage(), 1);

    std::string stored;
    EXPECT_TRUE(GetRegValue(agent_key().c_str(), "Browser", stored));
    EXPECT_EQ(stored, home_.dir());
    EXPECT_TRUE(GetRegValue(agent_key().c_str(), "Cache", stored));
    EXPECT_EQ(stored, cache);
    // The selection is this process's alone: nothing of it is stored.
    plat::HKEY key = nullptr;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, agent_key(), &key), 0u);
    std::set<std::string> names;
    std::string name;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    for (std::uint32_t i = 0; plat::reg_enum_value(key, i, &name, &type, &data) == 0; ++i) names.insert(name);
    plat::reg_close_key(key);
    EXPECT_EQ(names, (std::set<std::string>{"Browser", "Cache", "DLL", "Enable", "NextRoot", "Type"}));

    std::vector<std::string> addresses;
    for (const CacheObjectFields& object : objects()) addresses.push_back(object.fields[1]);
    EXPECT_EQ(addresses, (std::vector<std::string>{"https://example.org/text/plain", "https://example.org/image/gif"}));

    // Coming back to the page shows what is in use.
    Field(1004)->setText("typed, not stored");
    agent_->activatePropertyPage();
    EXPECT_EQ(Field(1004)->text().toStdString(), home_.dir());
    EXPECT_FALSE(Box(1013)->isChecked());
    EXPECT_TRUE(Box(1014)->isChecked());
}

TEST_F(CachePageTest, IsDestroyedOnceAndMayGoWithItsHost) {
    QPointer<QWidget> page = Page();
    EXPECT_EQ(agent_->destroyPropertyPage(), 0);
    EXPECT_TRUE(page.isNull());
    page_ = nullptr;
    // The host may take the page with it; the agent's entries then find none
    // and store nothing.
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), "Browser", std::string("sh")));
    ASSERT_EQ(agent_->createPropertyPage(&host_, "", &page_), 0u);
    delete static_cast<QWidget*>(page_);
    EXPECT_EQ(agent_->validatePropertyPage(), 1);
    agent_->activatePropertyPage();
    std::string stored;
    EXPECT_TRUE(GetRegValue(agent_key().c_str(), "Browser", stored));
    EXPECT_EQ(stored, "sh");
}

}  // namespace
