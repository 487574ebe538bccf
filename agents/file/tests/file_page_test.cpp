// The file agent's settings page in its host's window, clicked as a user
// clicks it: the tree of folders with their states, the content list, what
// a click changes above and below it, and what the page stores for the
// walk; then the File Types dialog.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <filesystem>

#include "file_agent_fixture.h"
#include "ksd_cmn.h"
#include "modal_dialog.h"
#include "page_clicks.h"
#include "platform/registry.h"
#include "qt_application.h"

namespace {

using namespace pagetest;
using testsupport::WithModal;

// Fixture for driving the page. SetUp writes a small home folder and points HOME at it. A test
// then calls Open, clicks, and calls Close, and reads what the page stored under rootKey_ with
// Text, Number and Values.
class FilePageTest : public FileAgentTest {
protected:
    void SetUp() override {
        FileAgentTest::SetUp();
        user_ = home_.path("user");
        // Each file holds its own relative name. The tree has Documents with a Letters subfolder,
        // Music, Pictures, Projects, a .txt and a .jpg at the top, and a hidden .config folder.
        for (const char* file : {"Documents/a.txt", "Documents/b.txt", "Documents/Letters/c.txt", "Music/m.txt",
                                 "Pictures/p.txt", "Projects/q.txt", "notes.txt", "photo.jpg", ".config/x.txt"})
            testsupport::write_file(user_ + "/" + file, file);
        // The old HOME is saved before it is overwritten so TearDown can restore it; if HOME was
        // unset, it is kept as an empty string.
        const char* home = std::getenv("HOME");
        previousHome_ = home ? home : "";
        setenv("HOME", user_.c_str(), 1);
        // Only TXT files are taken by the walk, which is why photo.jpg is missing from the content
        // list until Index All is set.
        set_extensions({"TXT"});
        // Text, Number and Values read below the key of the root added here.
        rootKey_ = add_root(user_);
    }

    void TearDown() override {
        // Close sets page_ to null, so the page is destroyed here only when a test left it open.
        if (page_) agent_->destroyPropertyPage();
        setenv("HOME", previousHome_.c_str(), 1);
        FileAgentTest::TearDown();
    }

    // Creates the page in the host and shows it, as the configuration
    // dialog does.
    void Open(const std::string& rootKey) {
        // An ASSERT inside this helper ends only Open, not the calling test.
        ASSERT_EQ(agent_->createPropertyPage(&host_, rootKey.c_str(), &page_), 0u);
        ASSERT_NE(page_, nullptr);
        host_.resize(1000, 700);
        // The host and the page get the same geometry, so the page fills the host.
        Page()->setGeometry(0, 0, 1000, 700);
        host_.show();
        agent_->activatePropertyPage();
        // Pending events run before the test inspects any widget, so the tree and list are filled
        // by then.
        QApplication::processEvents();
    }
    void Open() { Open(rootKey_); }

    // Closes the page: it stores its selection.
    void Close() {
        // Stored values are read only after this, because closing is what writes the selection.
        EXPECT_EQ(agent_->destroyPropertyPage(), 0);
        page_ = nullptr;
    }

    QWidget* Page() const { return static_cast<QWidget*>(page_); }
    // Controls are found by an object name that is their numeric id written in decimal.
    QTreeWidget* Tree() const { return Page()->findChild<QTreeWidget*>(QString::number(kTree)); }
    QListWidget* List() const { return Page()->findChild<QListWidget*>(QString::number(kList)); }
    QTreeWidgetItem* Home() const { return Tree()->topLevelItem(0); }
    // Paths start at "user", the label of the home item, which is the last part of user_.
    QTreeWidgetItem* InHome(const QString& name) const { return Folder(Tree(), {"user", name}); }
    std::string User(const std::string& name) const { return user_ + "/" + name; }

    std::string Text(const char* name) const {
        // "(missing)" is returned unless the read fills text, so an absent value differs from a
        // stored empty one.
        std::string text = "(missing)";
        GetRegValue(rootKey_.c_str(), name, text);
        return text;
    }
    std::uint32_t Number(const char* name) const {
        // 99 marks a value the read did not fill; FileTypesTest relies on the same sign for
        // deleted extensions.
        std::uint32_t value = 99;
        GetRegValue(rootKey_.c_str(), name, &value);
        return value;
    }
    // The data of the values of a sub-key of the root, in value order.
    std::vector<std::string> Values(const std::string& sub) const {
        std::vector<std::string> values;
        plat::HKEY key = nullptr;
        // A sub-key that does not exist gives an empty list rather than a failure.
        if (plat::reg_open_key(plat::HKEY_LOCAL_MACHINE, rootKey_ + "\\" + sub, &key) != 0) return values;
        std::string name;
        std::uint32_t type = 0;
        std::vector<unsigned char> data;
        for (std::uint32_t i = 0; plat::reg_enum_value(key, i, &name, &type, &data) == 0; ++i)
            values.emplace_back(data.begin(), data.end() - 1);
        plat::reg_close_key(key);
        return values;
    }
    // Each message box the page showed is recorded as one line of title, a number and text,
    // separated by tabs. The result is empty when no box appeared.
    std::string Boxes() const { return testsupport::read_file(home_.path("boxes")); }

    // Stands for the configuration dialog window that the page must take as its parent.
    QWidget host_;
    void* page_ = nullptr;
    std::string user_;
    std::string rootKey_;
    std::string previousHome_;
};

TEST_F(FilePageTest, ShowsTheHomeFirstAndTheComputerWithItsDrives) {
    Open();
    EXPECT_EQ(Page()->parentWidget(), &host_);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(Home()->text(0), "user");
    EXPECT_TRUE(Home()->isExpanded());
    EXPECT_EQ(Tree()->topLevelItem(1)->text(0), "Computer");
    // The list shows the selected root: folders, then the files the walk takes.
    EXPECT_EQ(Tree()->currentItem(), Home());
    // Folders come first, then only the files the walk takes: photo.jpg is left out by the TXT
    // filter and .config because it is hidden.
    EXPECT_EQ(Entries(List()), QStringList({"Documents", "Music", "Pictures", "Projects", "notes.txt"}));
    EXPECT_EQ(State(Entry(List(), "notes.txt")), kIncludedState);
    QStringList folders;
    for (int i = 0; i < Home()->childCount(); ++i) folders << Home()->child(i)->text(0);
    // Hidden folders show only with hidden files.
    EXPECT_EQ(folders, QStringList({"Documents", "Music", "Pictures", "Projects"}));
    // The root is included, the way to it partly.
    EXPECT_EQ(State(Home()), kIncludedState);
    // The computer item is partial because one of its drives holds the included root.
    EXPECT_EQ(State(Tree()->topLevelItem(1)), kPartialState);
    EXPECT_EQ(State(Folder(Tree(), {"Computer", "/"})), kPartialState);
    // A normal open shows no message box.
    EXPECT_EQ(Boxes(), "");
}

TEST_F(FilePageTest, CheckingOneFolderAloneStoresItAsTheRoot) {
    Open();
    // Clearing the home clears every folder below it, so checking Documents alone leaves the home
    // partial.
    ClickState(Tree(), Home());
    EXPECT_EQ(State(InHome("Music")), kExcludedState);
    ClickState(Tree(), InHome("Documents"));
    EXPECT_EQ(State(Home()), kPartialState);
    Close();
    EXPECT_EQ(Text("Path"), User("Documents"));
    EXPECT_EQ(Number("Partial"), 0u);
    EXPECT_TRUE(Values("Exclude").empty());
    // The stored root is Documents with nothing excluded, so the walk finds a.txt, b.txt and
    // Letters/c.txt.
    EXPECT_EQ(enumerate(rootKey_).size(), 3u);
}

TEST_F(FilePageTest, FoldersOfTwoBranchesStoreTheFolderAboveThemWithTheRestExcluded) {
    Open();
    ClickState(Tree(), Home());
    ClickState(Tree(), InHome("Documents"));
    ClickState(Tree(), InHome("Music"));
    Close();
    EXPECT_EQ(Text("Path"), user_);
    // Documents and Music are in different branches, so their common folder, the home, becomes the
    // root, Partial is set, and what was not checked is excluded.
    EXPECT_EQ(Number("Partial"), 1u);
    // The files of the folder shown, then its other folders.
    EXPECT_EQ(Values("Exclude"), (std::vector<std::string>{User("notes.txt"), User("Pictures"), User("Projects")}));

    // A folder of the home and one of the computer's drive: the drive is
    // the root.
    Open();
    // /usr starts excluded because the stored root is the home.
    QTreeWidgetItem* usr = Folder(Tree(), {"Computer", "/", "usr"});
    EXPECT_EQ(State(usr), kExcludedState);
    ClickState(Tree(), usr);
    Close();
    // A checked folder under "/" and folders under the home share only "/", so "/" becomes the
    // root. Folders left unchecked, such as /etc and the home's Pictures, are excluded.
    EXPECT_EQ(Text("Path"), "/");
    const std::vector<std::string> excluded = Values("Exclude");
    const auto has = [&](const std::string& path) {
        return std::find(excluded.begin(), excluded.end(), path) != excluded.end();
    };
    EXPECT_TRUE(has("/etc"));
    EXPECT_FALSE(has("/usr"));
    EXPECT_TRUE(has(User("Pictures")));
    EXPECT_FALSE(has(User("Documents")));
}

TEST_F(FilePageTest, ClearingEverythingStoresNoRoot) {
    // An exclusion is written without setting Partial, to show that clearing everything removes
    // even such a value.
    ASSERT_TRUE(SetRegValue((rootKey_ + "\\Exclude").c_str(), "0", User("Music")));
    Open();
    ClickState(Tree(), Home());
    // With the home cleared, nothing on the computer stays included.
    EXPECT_EQ(State(Tree()->topLevelItem(1)), kExcludedState);
    Close();
    EXPECT_EQ(Text("Path"), "");
    EXPECT_EQ(Number("Partial"), 0u);
    EXPECT_TRUE(Values("Exclude").empty());
    // An empty Path gives the walk nothing to find.
    EXPECT_TRUE(enumerate(rootKey_).empty());
}

TEST_F(FilePageTest, AFolderWithOneChildClearedIsPartlyIncluded) {
    Open();
    ClickState(Tree(), InHome("Pictures"));
    EXPECT_EQ(State(Home()), kPartialState);
    // Clicking the name, not the state box, only selects the home, so the list shows its entries
    // with Pictures still excluded.
    ClickName(Tree(), Home());
    EXPECT_EQ(State(Entry(List(), "Pictures")), kExcludedState);
    EXPECT_EQ(State(InHome("Music")), kIncludedState);
    ClickState(Tree(), InHome("Pictures"));
    // Checking the one cleared child again makes the parent fully included.
    EXPECT_EQ(State(Home()), kIncludedState);
}

TEST_F(FilePageTest, ListClicksExcludeFilesAndOpenFolders) {
    Open();
    ClickName(Tree(), InHome("Documents"));
    EXPECT_EQ(Entries(List()), QStringList({"Letters", "a.txt", "b.txt"}));
    // Clearing one file makes its folder and every folder above it partial.
    ClickState(List(), Entry(List(), "a.txt"));
    EXPECT_EQ(State(InHome("Documents")), kPartialState);
    EXPECT_EQ(State(Home()), kPartialState);
    ClickState(List(), Entry(List(), "Letters"));
    EXPECT_EQ(State(Folder(Tree(), {"user", "Documents", "Letters"})), kExcludedState);
    // The second click checks Letters again, so only a.txt ends up excluded.
    ClickState(List(), Entry(List(), "Letters"));
    // A double-click on a folder entry selects that folder in the tree and lists its content.
    DoubleClickName(List(), Entry(List(), "Letters"));
    EXPECT_EQ(Tree()->currentItem()->text(0), "Letters");
    EXPECT_EQ(Entries(List()), QStringList({"c.txt"}));
    Close();
    EXPECT_EQ(Text("Path"), user_);
    EXPECT_EQ(Values("Exclude"), std::vector<std::string>{User("Documents/a.txt")});
    const std::vector<std::string> found = enumerate(rootKey_);
    // The stored exclusion takes effect in the walk: a.txt is skipped and b.txt is still found.
    EXPECT_EQ(std::count(found.begin(), found.end(), User("Documents/a.txt")), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), User("Documents/b.txt")), 1);
}

TEST_F(FilePageTest, StoredExclusionsShowAgainAndAreKept) {
    // Two exclusions are preset under the value names "0" and "1", with Partial set, as the page
    // would store them.
    ASSERT_TRUE(SetRegValue(rootKey_.c_str(), "Partial", std::uint32_t{1}));
    ASSERT_TRUE(SetRegValue((rootKey_ + "\\Exclude").c_str(), "0", User("Music")));
    ASSERT_TRUE(SetRegValue((rootKey_ + "\\Exclude").c_str(), "1", User("Documents/a.txt")));
    Open();
    EXPECT_EQ(State(Home()), kPartialState);
    EXPECT_EQ(State(InHome("Music")), kExcludedState);
    // An excluded file alone makes its folder partial, just as a clicked one does.
    EXPECT_EQ(State(InHome("Documents")), kPartialState);
    EXPECT_EQ(State(InHome("Pictures")), kIncludedState);
    Close();
    EXPECT_EQ(Text("Path"), user_);
    EXPECT_EQ(Number("Partial"), 1u);
    // Close writes the exclusions again; they come back with a.txt before Music, not in the preset
    // order.
    EXPECT_EQ(Values("Exclude"), (std::vector<std::string>{User("Documents/a.txt"), User("Music")}));
}

TEST_F(FilePageTest, FoldersTheAgentNeverWalksAreFixed) {
    std::filesystem::create_directories(User("Index/a"));
    std::filesystem::create_directories(User("Mail"));
    // The index location is read from below KSD_ROOT_KEY, and the attachment path counts only
    // while the Attachments flag is set.
    ASSERT_TRUE(SetRegValue((std::string(KSD_ROOT_KEY) + "\\Idx").c_str(), "IndexLocation", User("Index")));
    set_flag("Attachments", 1);
    ASSERT_TRUE(SetRegValue(agent_key().c_str(), "EudAttachPath", User("Mail")));
    Open();
    EXPECT_EQ(State(Entry(List(), "Mail")), kFixedState);
    DoubleClickName(List(), Entry(List(), "Mail"));
    // Opening a fixed folder from the list shows a box instead of going into it.
    EXPECT_NE(Boxes().find("The operation is not supported in this version."), std::string::npos) << Boxes();
    QTreeWidgetItem* index = InHome("Index");
    EXPECT_EQ(State(index), kFixedState);
    // Clicks and expanding do nothing to a fixed folder: its state stays, it stays closed, and it
    // gets no children.
    ClickState(Tree(), index);
    EXPECT_EQ(State(index), kFixedState);
    index->setExpanded(true);
    EXPECT_FALSE(index->isExpanded());
    EXPECT_EQ(index->childCount(), 0);
    // Clearing the others leaves the fixed ones out of the exclusions.
    ClickState(Tree(), InHome("Music"));
    Close();
    // Fixed folders never appear among the exclusions, even though they are not checked.
    EXPECT_EQ(Values("Exclude"), std::vector<std::string>{User("Music")});
}

TEST_F(FilePageTest, HiddenFoldersCheckedOnThePageAreWalkedWhenHiddenOnesAreNot) {
    set_flag("ShowHiddenFiles", 1);
    testsupport::write_file(User(".cache/y.txt"), "y");
    Open();
    QTreeWidgetItem* config = InHome(".config");
    ClickState(Tree(), config);
    // The first click clears .config and the second checks it again, which stores it under
    // Include.
    ClickState(Tree(), config);
    Close();
    EXPECT_EQ(Values("Include"), std::vector<std::string>{User(".config")});
    set_flag("ShowHiddenFiles", 0);
    const std::vector<std::string> found = enumerate(rootKey_);
    EXPECT_EQ(std::count(found.begin(), found.end(), User(".config/x.txt")), 1);
    // The include makes .config walked once hidden folders are no longer shown, while the
    // unchecked .cache stays out.
    EXPECT_EQ(std::count(found.begin(), found.end(), User(".cache/y.txt")), 0);
}

TEST_F(FilePageTest, AnUnreachableRootClosesThePageAndKeepsTheSettings) {
    ASSERT_TRUE(SetRegValue(rootKey_.c_str(), "Path", User("gone")));
    Open();
    // "\\n" is a backslash followed by n, so the record holds those two characters, not a line
    // break.
    EXPECT_NE(Boxes().find("The Root '" + User("gone") + "' is Inaccessible.\\nThis Entry may not be edited."),
              std::string::npos)
        << Boxes();
    // The tree is hidden after the box, so nothing can be edited.
    EXPECT_FALSE(Tree()->isVisible());
    Close();
    // Closing does not overwrite a root that could not be reached.
    EXPECT_EQ(Text("Path"), User("gone"));
}

TEST_F(FilePageTest, WithoutARootThePageMakesTheFirst) {
    // An empty key opens the page with a warning box, but it can still be used.
    Open("");
    EXPECT_NE(Boxes().find("This dialog may not be started correctly."), std::string::npos) << Boxes();
    ClickState(Tree(), InHome("Projects"));
    Close();
    const std::vector<std::string> roots = EnumRoots(0);
    // The root from SetUp plus the new one; the test takes the second as the new root.
    ASSERT_EQ(roots.size(), 2u);
    std::string path, name;
    GetRegValue(roots[1].c_str(), "Path", path);
    GetRegValue(roots[1].c_str(), "Name", name);
    EXPECT_EQ(path, User("Projects"));
    // The name comes from the last part of the new key: a key ending in N is named "Document Store
    // N".
    EXPECT_EQ(name, "Document Store " + roots[1].substr(roots[1].rfind('\\') + 1));
}

// The File Types dialog, opened from the page's button.
class FileTypesTest : public FilePageTest {
protected:
    void SetUp() override {
        FilePageTest::SetUp();
        const std::string key = agent_key() + "\\IndexedExtensions";
        // The key is cleared before the five values are written, so every test starts from exactly
        // these.
        ASSERT_LE(plat::reg_delete_key(plat::HKEY_LOCAL_MACHINE, key), 2u);
        for (const auto& [extension, value] : std::vector<std::pair<const char*, std::uint32_t>>{
                 {"TXT", 1}, {"HTM", 1}, {"HTML", 0}, {"DOC", 2}, {" No Extension", 0}})
            ASSERT_TRUE(SetRegValue(key.c_str(), extension, value));
        Open();
    }

    // Opens the dialog and runs `use` in it.
    void InDialog(const std::function<void(QWidget*)>& use) {
        // The page's File Types button opens the dialog, and WithModal hands that dialog to use.
        WithModal([&] { Page()->findChild<QPushButton*>(QString::number(kFileTypes))->click(); }, use);
    }

    static QListWidget* Types(QWidget* dialog) { return dialog->findChild<QListWidget*>("3019"); }
    static void Press(QWidget* dialog, int id) { dialog->findChild<QPushButton*>(QString::number(id))->click(); }
    static QStringList Lines(QWidget* dialog) {
        QStringList lines;
        QListWidget* list = Types(dialog);
        for (int i = 0; i < list->count(); ++i)
            lines << (list->item(i)->checkState() == Qt::Checked ? "+" : "-") + list->item(i)->text();
        return lines;
    }

    std::uint32_t Indexed(const char* extension) const {
        std::uint32_t value = 99;
        GetRegValue((agent_key() + "\\IndexedExtensions").c_str(), extension, &value);
        return value;
    }
};

TEST_F(FileTypesTest, OneLinePerTypeAndTheChecksWrittenAtOk) {
    InDialog([&](QWidget* dialog) {
        // Extensions described alike share a line; a 2 shows unchecked.
        EXPECT_EQ(Lines(dialog), QStringList({"- No Extension", "+HTML document", "-Microsoft Word Document",
                                              "+plain text document"}));
        // The label shows the extensions of the current line, which here starts with the space of
        // " No Extension".
        EXPECT_EQ(dialog->findChild<QLabel*>("3042")->text(), "Extension:     No Extension");
        Types(dialog)->setCurrentRow(1);
        EXPECT_EQ(dialog->findChild<QLabel*>("3042")->text(), "Extension:    HTM, HTML");
        // HTM (1) and HTML (0) share one checked line, so OK writes 1 to both. DOC (2) shows
        // unchecked and is written as 0.
        Press(dialog, 1);
    });
    EXPECT_EQ(Indexed("HTM"), 1u);
    EXPECT_EQ(Indexed("HTML"), 1u);
    EXPECT_EQ(Indexed("DOC"), 0u);
    EXPECT_EQ(Indexed("TXT"), 1u);
}

TEST_F(FileTypesTest, NewTypesListedEmptyOrWithWildcardsAreRefused) {
    InDialog([&](QWidget* dialog) {
        WithModal([&] { Press(dialog, 3032); },
                  [&](QWidget* newType) {
                      auto* edit = newType->findChild<QLineEdit*>("3040");
                      // "html" and " .Htm " are refused as already listed, so case, a leading dot
                      // and spaces do not matter. An empty entry and the wildcards are refused
                      // too, each keeping the small dialog open.
                      for (const char* typed : {"html", " .Htm ", "", "a*", "x?y"}) {
                          edit->setText(typed);
                          newType->findChild<QPushButton*>("1")->click();
                          EXPECT_TRUE(newType->isVisible()) << typed;
                      }
                      edit->setText(".pdf");
                      newType->findChild<QPushButton*>("1")->click();
                  });
        // An accepted extension is added checked and written as 1 at OK.
        EXPECT_TRUE(Lines(dialog).contains("+PDF document"));
        Press(dialog, 1);
    });
    const std::string boxes = Boxes();
    const std::string listed = "Note\t48\tThe file extension entered is already specified.\n";
    EXPECT_EQ(boxes, listed + listed + "Note\t48\tYou must enter a file extension.\n" +
                         "Note\t48\tA file extension may not contain '*' or '?' characters.\n" +
                         "Note\t48\tA file extension may not contain '*' or '?' characters.\n");
    EXPECT_EQ(Indexed("PDF"), 1u);
}

TEST_F(FileTypesTest, RemovingALineDeletesItsExtensionsOnlyAtOk) {
    InDialog([&](QWidget* dialog) {
        Types(dialog)->setCurrentRow(1);
        // This removes the HTML document line, which asks for confirmation with a box.
        Press(dialog, 3033);
        EXPECT_EQ(Lines(dialog).size(), 3);
        // Pressing 3018 instead of 1 leaves both extension values as they were.
        Press(dialog, 3018);
    });
    EXPECT_EQ(Indexed("HTM"), 1u);
    EXPECT_EQ(Indexed("HTML"), 0u);
    EXPECT_NE(Boxes().find("Remove File Type\t36\tIf you remove a file type"), std::string::npos) << Boxes();

    InDialog([&](QWidget* dialog) {
        // Removing with no row selected only shows a box.
        Types(dialog)->setCurrentRow(-1);
        Press(dialog, 3033);
        Types(dialog)->setCurrentRow(1);
        Press(dialog, 3033);
        Press(dialog, 1);
    });
    EXPECT_NE(Boxes().find("Nothing was selected to be deleted"), std::string::npos) << Boxes();
    // After OK, the removed line's extensions are deleted, so the reads return the 99 default.
    EXPECT_EQ(Indexed("HTM"), 99u);
    EXPECT_EQ(Indexed("HTML"), 99u);
}

TEST_F(FileTypesTest, DefaultChecksTheInstallersTypesAndIndexAllTakesEveryFile) {
    InDialog([&](QWidget* dialog) {
        // 3038 unchecks every line.
        Press(dialog, 3038);
        EXPECT_EQ(Lines(dialog).filter("+").size(), 0);
        // 3039 checks HTML, Word and text, including DOC, whose stored value was 2, but not No
        // Extension.
        Press(dialog, 3039);
        EXPECT_EQ(Lines(dialog), QStringList({"- No Extension", "+HTML document", "+Microsoft Word Document",
                                              "+plain text document"}));
        auto* all = dialog->findChild<QCheckBox*>("3048");
        all->click();
        // Index All disables both the list and the button for a new type.
        EXPECT_FALSE(Types(dialog)->isEnabled());
        EXPECT_FALSE(dialog->findChild<QPushButton*>("3032")->isEnabled());
        dialog->findChild<QCheckBox*>("1000")->click();
        Press(dialog, 1);
    });
    std::uint32_t indexAll = 0, hidden = 0;
    GetRegValue(agent_key().c_str(), "IndexAll", &indexAll);
    GetRegValue(agent_key().c_str(), "ShowHiddenFiles", &hidden);
    EXPECT_EQ(indexAll, 1u);
    EXPECT_EQ(hidden, 1u);
    // The page lists every file of the folder shown, hidden ones too.
    EXPECT_TRUE(Entries(List()).contains("photo.jpg"));
    EXPECT_TRUE(Entries(List()).contains(".config"));
}

}  // namespace
