// The mail agent's windows, driven through its entries: the settings page
// in a host window, and the message window that opening a message shows,
// with its attachments, reply and forward.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

#include "ksd_cmn.h"
#include "mail_agent_fixture.h"
#include "mail_fixtures.h"
#include "qt_application.h"

namespace {

QListWidgetItem* Row(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

class MailWindows : public MailAgentTest {
protected:
    void SetUp() override {
        MailAgentTest::SetUp();
        mailtest::make_standard_stores(user_);
    }

    std::uint32_t state(const char* profile) {
        std::uint32_t value = 0xDEAD;
        GetRegValue((agent_key() + "\\Profiles\\" + profile).c_str(), "State", &value);
        return value;
    }
};

TEST_F(MailWindows, TheSettingsPageTicksProfilesAndStoresTheChoices) {
    QWidget host;
    void* created = nullptr;
    ASSERT_EQ(agent_->createPropertyPage(&host, "", &created), 0u);
    auto* page = static_cast<QWidget*>(created);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), &host);
    agent_->activatePropertyPage();
    auto* profiles = page->findChild<QListWidget*>(QStringLiteral("profiles"));
    ASSERT_NE(profiles, nullptr);
    ASSERT_EQ(profiles->count(), 3);
    for (const char* name : {"Thunderbird default", "Claws Mail", "Maildir"}) {
        QListWidgetItem* row = Row(profiles, QString::fromLatin1(name));
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->checkState(), Qt::Checked) << name;
    }
    Row(profiles, QStringLiteral("Claws Mail"))->setCheckState(Qt::Unchecked);
    page->findChild<QCheckBox*>(QStringLiteral("passwordStores"))->setChecked(true);
    EXPECT_EQ(agent_->validatePropertyPage(), 1);
    EXPECT_EQ(state("Claws Mail"), 0u);
    EXPECT_EQ(state("Maildir"), 1u);
    std::uint32_t flag = 0;
    EXPECT_TRUE(GetRegValue(agent_key().c_str(), "IPPS", &flag));
    EXPECT_EQ(flag, 1u);
    EXPECT_TRUE(GetRegValue(agent_key().c_str(), "Public", &flag));
    EXPECT_EQ(flag, 0u);

    // A store added by hand becomes a profile of its own, ticked.
    const std::string extra = home_.path("Saved Mail");
    mailtest::put_maildir(extra, "1.x", mailtest::message("Kept", "keptword\n"));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(extra));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    page->findChild<QPushButton*>(QStringLiteral("addStore"))->click();
    ASSERT_EQ(profiles->count(), 4);
    ASSERT_NE(Row(profiles, QStringLiteral("Saved Mail")), nullptr);
    EXPECT_EQ(Row(profiles, QStringLiteral("Saved Mail"))->checkState(), Qt::Checked);
    EXPECT_EQ(Row(profiles, QStringLiteral("Claws Mail"))->checkState(), Qt::Unchecked);
    std::string path;
    EXPECT_TRUE(GetRegValue((agent_key() + "\\Profiles\\Saved Mail").c_str(), "Path", path));
    EXPECT_EQ(path, extra);

    EXPECT_EQ(agent_->destroyPropertyPage(), 0);
    EXPECT_TRUE(host.findChildren<QListWidget*>().isEmpty());
}

// Runs `steps` one after the other on the window thread while runObject
// shows its windows.
void Later(std::vector<std::function<void()>> steps) {
    if (steps.empty()) return;
    QTimer::singleShot(0, [steps]() mutable {
        std::function<void()> step = steps.front();
        steps.erase(steps.begin());
        Later(steps);  // the next step runs inside any window this one opens
        step();
    });
}

QDialog* MessageWindow() { return qobject_cast<QDialog*>(QApplication::activeModalWidget()); }

TEST_F(MailWindows, OpeningAMessageShowsItsWindowWithReplyAndForward) {
    setenv("DISPLAY", ":0", 1);  // the window module is loaded; Qt draws offscreen
    setenv("ORVANE_MAILER", RECORD_ARGS, 1);
    setenv("ORVANE_OPENER", RECORD_ARGS, 1);
    setenv("ORVANE_RECORD", home_.path("record").c_str(), 1);
    setenv("TMPDIR", home_.dir().c_str(), 1);
    const std::vector<unsigned char> handle = handle_bytes(find("1672735800"));

    QString from, subject, body, inner;
    QStringList attachments;
    Later({[&] {
               QDialog* window = MessageWindow();
               ASSERT_NE(window, nullptr);
               from = window->findChild<QLabel*>(QStringLiteral("from"))->text();
               subject = window->findChild<QLabel*>(QStringLiteral("subject"))->text();
               body = window->findChild<QTextBrowser*>(QStringLiteral("body"))->toPlainText();
               auto* list = window->findChild<QListWidget*>(QStringLiteral("attachments"));
               for (int i = 0; i < list->count(); ++i) attachments << list->item(i)->text();
               window->findChild<QPushButton*>(QStringLiteral("reply"))->click();
               window->findChild<QPushButton*>(QStringLiteral("forward"))->click();
               emit list->itemActivated(list->item(0));  // notes.txt: opened as a file
               emit list->itemActivated(list->item(3));  // the attached message: a window of its own
           },
           [&] {
               QDialog* window = MessageWindow();
               ASSERT_NE(window, nullptr);
               inner = window->findChild<QTextBrowser*>(QStringLiteral("body"))->toPlainText();
               window->reject();
           },
           [&] { MessageWindow()->reject(); }});
    EXPECT_EQ(agent_->runObject(reinterpret_cast<const OBJECT_HANDLE*>(handle.data())), 0u);
    for (const char* name : {"DISPLAY", "ORVANE_MAILER", "ORVANE_OPENER", "ORVANE_RECORD", "TMPDIR"}) unsetenv(name);

    EXPECT_EQ(from, QString::fromUtf8("J\xC3\xBCrgen M\xC3\xBCller <juergen@example.de>"));
    EXPECT_EQ(subject, QString::fromUtf8("Re: Projekt \xC3\x9C" "bersicht"));
    EXPECT_TRUE(body.contains(QStringLiteral("bodyword"))) << body.toStdString();
    EXPECT_EQ(attachments, (QStringList{"notes.txt", "report.final.doc", "picture.png", "Inner news"}));
    EXPECT_TRUE(inner.contains(QStringLiteral("innerword"))) << inner.toStdString();

    // Reply, forward and the attachment, in that order, as argument vectors.
    const std::string record = testsupport::read_file(home_.path("record"));
    const std::string quoted = "J\xC3\xBCrgen M\xC3\xBCller <juergen@example.de> wrote:\n> Gr\xC3\xBC\xC3\x9F" "e, the "
                               "overview bodyword is attached.\n";
    const std::size_t reply = record.find("--utf8\n--subject\nRe: Projekt \xC3\x9C" "bersicht\n--body\n\n\n" + quoted +
                                          "\njuergen@example.de\n");
    const std::size_t forward = record.find("--utf8\n--subject\nFwd: Re: Projekt \xC3\x9C" "bersicht\n--body\n\n\n"
                                            "-------- Forwarded Message --------\n");
    const std::size_t opened = record.find("/notes.txt\ncontent:attachmentword in the notes\n");
    EXPECT_NE(reply, std::string::npos) << record;
    EXPECT_NE(forward, std::string::npos) << record;
    EXPECT_NE(opened, std::string::npos) << record;
    EXPECT_TRUE(reply < forward && forward < opened) << record;
}

}  // namespace
