// tamber_screenshots DIRECTORY: draws the indexer's windows as a user meets
// them and saves each as a PNG file in DIRECTORY (docs/screenshots.sh runs it
// under Xvfb). Everything is real: a fresh data home set up as the installer
// does, over a folder of generated documents that the file agent indexes and
// the mail agent's test stores in the user's home; the mail agent's message
// window is opened through the agent as the object runner opens it.
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "config_dialog.h"
#include "entry_id.h"
#include "event_wait.h"
#include "install_defaults.h"
#include "ksd_agntload.h"
#include "ksd_cmn.h"
#include "mail_fixtures.h"
#include "object_identity.h"
#include "status_window.h"
#include "tamber_controls.h"
#include "tamber_values.h"
#include "temp_home.h"
#include "window_messages.h"

namespace {

// Enough documents that a run is still going when it is photographed.
constexpr int kDocuments = 4000;

// Lets the window draw what it has to.
void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    tamber_test::WaitFor([&] { return clock.elapsed() >= ms; });
}

// A run of the generated documents takes a while in a sanitizer build.
constexpr int kRunLimitMs = 600000;

bool Save(QWidget* widget, const std::string& directory, const char* name) {
    Settle(300);
    const std::string path = directory + "/" + name;
    if (widget->grab().save(QString::fromStdString(path), "PNG")) return true;
    std::fprintf(stderr, "tamber_screenshots: cannot write %s\n", path.c_str());
    return false;
}

void WriteDocuments(const std::string& folder) {
    static const char* const words[] = {"harbour", "lantern", "keeper", "tide", "gale", "chart", "beacon",
                                        "schooner", "reef", "fog", "signal", "quay", "anchor", "current"};
    for (int i = 0; i < kDocuments; ++i) {
        std::string text = "Logbook entry " + std::to_string(i) + ".\n";
        for (int w = 0; w < 120; ++w) text += std::string(words[(i * 7 + w * 3) % 14]) + (w % 12 == 11 ? ".\n" : " ");
        char name[64];
        std::snprintf(name, sizeof name, "/logbook/%02d/entry-%04d.txt", i / 200, i);
        testsupport::write_file(folder + name, text);
    }
}

// Opens the message of the mail fixture that has every kind of attachment
// through the mail agent, and saves its window.
bool SaveMessageWindow(const CAgent& agents, const std::string& home, const std::string& directory) {
    std::uint32_t index = 0;
    if (!agents.GetIndexEnabled(1, &index)) return false;
    MailIdentity identity;
    identity.profile = "Maildir";
    identity.entryId = encode_entry_id({FolderKind::maildir, home + "/Maildir/.Work", "1672735800.M3P1.host", 0, 0});
    std::vector<unsigned char> handle(sizeof(OBJECT_HANDLE) + identity_length(identity));
    auto* object = reinterpret_cast<OBJECT_HANDLE*>(handle.data());
    object->length = identity_length(identity);
    write_identity(identity, object);
    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget* message = QApplication::activeModalWidget();
        if (!message) return;
        message->resize(720, 460);
        saved = Save(message, directory, "mail-message.png");
        message->close();
    });
    agents.entries[index].vectors->runObject(object);
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tamber_screenshots DIRECTORY\n");
        return 2;
    }
    const std::string directory = std::filesystem::absolute(argv[1]).string();
    testsupport::TempHome home;
    // A user's home folder of its own, which the file agent's page shows.
    const std::string user = home.path("alice");
    setenv("HOME", user.c_str(), 1);
    const std::string documents = user + "/Documents";
    WriteDocuments(documents);
    for (const char* file : {"Documents/Letters/to the harbour master.txt", "Documents/Drafts/chart notes.txt",
                             "Documents/tide tables.htm", "Documents/crew list.doc", "Music/shanty.txt",
                             "Pictures/beacon.jpg", "Projects/lantern/plan.txt", "Downloads/installer.bin",
                             "notes.txt"})
        testsupport::write_file(user + "/" + file, "x");
    mailtest::make_standard_stores(user);
    std::string problem;
    if (installer::install_defaults(documents, &problem) != 0) {
        std::fprintf(stderr, "tamber_screenshots: %s\n", problem.c_str());
        return 1;
    }
    // One folder of the documents left out, as the page shows it.
    const std::string root = AgentsKeyPath() + "\\File\\Roots\\1";
    SetRegValue(root.c_str(), "Partial", std::uint32_t{1});
    SetRegValue((root + "\\Exclude").c_str(), "0", documents + "/Drafts");
    SCHEDULE weekdays;
    weekdays.kind = SCHEDULE_DAILY;
    for (int day = 1; day <= 5; ++day) weekdays.p[day] = 1;
    weekdays.p[7] = 9;
    WriteSchedule(weekdays);

    QApplication application(argc, argv);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor") QIcon::setFallbackThemeName("Adwaita");
    const TamberTexts texts("EN");
    WORDENUM_VECTORS words;
    if (!GetWordEnumPointers(&words)) return 1;
    std::uint32_t error = 0;
    auto relay = WindowMessageRelay::Listen(texts.get(IDS_APP_TITLE), &error);
    if (!relay) return 1;
    CStatusWindow window(texts, words, StartSwitch::none, std::move(relay));
    window.show();

    // A first run gives the existing index its figures.
    window.OnCommand(ID_INDEX_NOW);
    if (!tamber_test::WaitFor([&] { return !window.Running(); }, kRunLimitMs)) return 1;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Index Completed") top->close();
    bool saved = Save(&window, directory, "status-idle.png");

    // A second one, caught once its progress shows.
    window.OnCommand(ID_INDEX_NOW);
    const auto* items = window.findChild<QLabel*>(QString::number(IDC_NEW_ITEMS));
    if (!tamber_test::WaitFor([&] { return !items->text().isEmpty() || !window.Running(); }, kRunLimitMs) ||
        !window.Running()) {
        std::fprintf(stderr, "tamber_screenshots: the run ended before it could be shown\n");
        return 1;
    }
    saved = Save(&window, directory, "status-running.png") && saved;
    if (!tamber_test::WaitFor([&] { return !window.Running(); }, kRunLimitMs)) return 1;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowTitle() == "Index Completed") {
            saved = Save(top, directory, "index-completed.png") && saved;
            top->close();
        }

    {
        CConfigDialog dialog(&window, window.Agents(), window, texts);
        dialog.show();
        saved = Save(&dialog, directory, "config-schedule.png") && saved;
        auto* tabs = dialog.findChild<QTabBar*>(QString::number(IDC_TABS));
        tabs->setCurrentIndex(1);
        saved = Save(&dialog, directory, "config-general.png") && saved;
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab) == "Mail") tabs->setCurrentIndex(tab);
        saved = Save(&dialog, directory, "config-mail.png") && saved;
        // The file agent's page, and its File Types dialog.
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab) == "Documents") tabs->setCurrentIndex(tab);
        saved = Save(&dialog, directory, "config-documents.png") && saved;
        QTimer::singleShot(100, [&] {
            if (QWidget* types = QApplication::activeModalWidget()) {
                saved = Save(types, directory, "file-types.png") && saved;
                types->close();
            }
        });
        dialog.findChild<QPushButton*>("3017")->click();
        dialog.done(QDialog::Accepted);
    }

    saved = SaveMessageWindow(window.Agents(), user, directory) && saved;

    QMenu menu;
    FillTrayMenu(menu, window.CurrentTrayState());
    menu.popup(window.geometry().center());
    saved = Save(&menu, directory, "tray-menu.png") && saved;
    menu.close();
    return saved ? 0 : 1;
}
