// The Qt message boxes of programs with a display: the box type's buttons,
// the answer the caller gets for the one the user presses, and boxes asked
// for by other threads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/choice_box.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "qt_application.h"

namespace {

struct Press {
    std::uint32_t flags;
    QMessageBox::StandardButton press;
    int answer;
};

class QtMessageBox : public ::testing::TestWithParam<Press> {};

TEST_P(QtMessageBox, AnswersTheButtonPressed) {
    auto module = plat::Library::load("ksd_run_msgbox");
    ASSERT_TRUE(module);
    auto show = module->function<plat::MessageBoxHandler>("ksdQtMessageBox");
    ASSERT_TRUE(show);

    QString title;
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        QAbstractButton* button = box->button(GetParam().press);
        ASSERT_NE(button, nullptr);
        button->click();
    });
    EXPECT_EQ(show("Caf\xe9 ferm\xe9", "Orvane Personal 97 Run Object", GetParam().flags), GetParam().answer);
    EXPECT_EQ(title, "Orvane Personal 97 Run Object");
    EXPECT_EQ(text, QString::fromUtf8("Caf\xc3\xa9 ferm\xc3\xa9"));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, QtMessageBox,
    ::testing::Values(Press{plat::MB_OK, QMessageBox::Ok, plat::IDOK},
                      Press{plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION, QMessageBox::Cancel, plat::IDCANCEL},
                      Press{plat::MB_YESNO, QMessageBox::No, plat::IDNO},
                      Press{plat::MB_YESNOCANCEL | plat::MB_DEFBUTTON2, QMessageBox::Yes, plat::IDYES},
                      Press{plat::MB_RETRYCANCEL, QMessageBox::Retry, plat::IDRETRY},
                      Press{plat::MB_ABORTRETRYIGNORE | plat::MB_ICONSTOP, QMessageBox::Ignore, plat::IDIGNORE}));

TEST(WindowChoiceBox, AnswersTheItemChosenAndAlwaysEndsWithAChoice) {
    ASSERT_TRUE(plat::install_window_message_boxes());
    QString title, text;
    int rows = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        text = dialog->findChild<QLabel*>()->text();
        auto* list = dialog->findChild<QListWidget*>();
        rows = list->count();
        list->setCurrentRow(1);
        dialog->accept();
    });
    EXPECT_EQ(plat::choice_box("Which one for 'TXT'?", "Select DLL for File Extension", {"A.SO", "B.SO", "C.SO"}), 1);
    EXPECT_EQ(title, "Select DLL for File Extension");
    EXPECT_EQ(text, "Which one for 'TXT'?");
    EXPECT_EQ(rows, 3);

    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });  // closed without OK: the first
    EXPECT_EQ(plat::choice_box("Again", "Select DLL for File Extension", {"A.SO", "B.SO"}), 0);
    plat::set_choice_handler(nullptr);
    plat::set_message_box_handler(nullptr);
    EXPECT_EQ(plat::choice_box("Nobody", "Select DLL for File Extension", {"A.SO"}), -1);
}

TEST(WindowMessageBoxes, BoxesOfOtherThreadsShowOnTheWindowThread) {
    ASSERT_TRUE(plat::install_window_message_boxes());
    QString shownText;
    bool onWindowThread = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shownText = box->text();
        onWindowThread = box->thread() == QApplication::instance()->thread();
        box->button(QMessageBox::No)->click();
    });
    closer.start(10);
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = plat::message_box("Keep the results?", "Orvane Personal 97", plat::MB_YESNO); });
    while (answer == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    plat::set_message_box_handler(nullptr);
    EXPECT_EQ(answer, plat::IDNO);
    EXPECT_EQ(shownText, "Keep the results?");
    EXPECT_TRUE(onWindowThread);
}

}  // namespace
