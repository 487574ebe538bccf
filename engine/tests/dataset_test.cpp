// The parameter file: default layout, environment sizes, parsing and
// saving, the replace protocol with its backup, deletion; the read streams'
// whole-file mapping; the layout checks of an index open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dataset.h"
#include "index.h"
#include "platform/exceptions.h"
#include "temp_home.h"
#include "xstdio.h"

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class DatasetTest : public ::testing::Test {
protected:
    testsupport::TempHome home;
    std::string path = home.path("dataset");
    EnvVar tiers{"WX7_NTIERS", nullptr};
    EnvVar slots{"WX7_NBUCKETS", nullptr};
    EnvVar data{"WX7_NDATA", nullptr};

    std::unique_ptr<wx7_dataset> create() {
        int created = 1;
        auto ds = wx7_dataset_open(path, &created, 0, 0);
        EXPECT_EQ(created, 1);
        return ds;
    }

    static int count(const wx7_dataset& ds, int type) {
        int n = 0;
        for (const auto& e : ds.entries) n += e.type == type;
        return n;
    }
};

TEST_F(DatasetTest, DefaultLayout) {
    auto ds = create();
    ASSERT_TRUE(ds);
    EXPECT_EQ(count(*ds, WX7_INDEX), 24);
    EXPECT_EQ(count(*ds, WX7_DATA), 20);
    EXPECT_EQ(count(*ds, WX7_LOCMAP), 1);
    const std::string text = testsupport::read_file(path);
    EXPECT_EQ(text.substr(0, text.find("ind_Ba")),
              "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap\n"
              "ind_Aa:index::0:-1:\nind_Ab:index::0:0:\nind_Ac:index::0:1:\nind_Ad:index::0:2:\n");
    EXPECT_NE(text.find("ind_Fd:index::5:-1:\ndat_A:data::0:-1:\n"), std::string::npos);
    EXPECT_NE(text.find("dat_T:data::0:-1:\nlocmap:locmap::0:-1:\n"), std::string::npos);
    EXPECT_EQ(text.size(), text.rfind("locmap:locmap::0:-1:\n") + 21);
    // A second open finds it and does not create it again.
    int created = 1;
    EXPECT_TRUE(wx7_dataset_open(path, &created, 0, 0));
    EXPECT_EQ(created, 0);
}

TEST_F(DatasetTest, EnvironmentSizes) {
    struct Case {
        const char* tiers;
        const char* slots;
        const char* data;
        int want_tiers, want_slots, want_data;
    } cases[] = {
        {"2", nullptr, nullptr, 4, 4, 20}, {"abc", nullptr, nullptr, 6, 4, 20}, {"8", "3", "5", 8, 3, 5},
        {"0", "-2", "x", 6, 4, 20},         {"12abc", "99", "3", 6, 4, 3},
    };
    for (const auto& c : cases) {
        EnvVar t("WX7_NTIERS", c.tiers), s("WX7_NBUCKETS", c.slots), d("WX7_NDATA", c.data);
        std::filesystem::remove(path);
        auto ds = create();
        ASSERT_TRUE(ds);
        EXPECT_EQ(count(*ds, WX7_INDEX), c.want_tiers * c.want_slots) << c.tiers;
        EXPECT_EQ(count(*ds, WX7_DATA), c.want_data) << c.data;
    }
    // Sizes given by the caller win over the environment (tiers from 4 up).
    EnvVar t("WX7_NTIERS", "9");
    std::filesystem::remove(path);
    int created = 1;
    auto ds = wx7_dataset_open(path, &created, 5, 2);
    EXPECT_EQ(count(*ds, WX7_INDEX), 10);
}

TEST_F(DatasetTest, MissingFileIsNotCreatedWithoutPermission) {
    int created = 0;
    EXPECT_FALSE(wx7_dataset_open(path, &created, 0, 0));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DatasetTest, SaveKeepsCommentsInPlaceAndDropsOtherLines) {
    testsupport::write_file(path,
                            "# head\n"
                            "  ind_Aa:index::0:0:\n"
                            "\n"
                            "   # middle comment\r\n"
                            "junk:other::0:0:\n"
                            "dat_A:data::0:-1:locmap,x\n"
                            "maxloc:param:$:0:0:\n"
                            "short:index\n");
    int created = 0;
    auto ds = wx7_dataset_open(path, &created, 0, 0);
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->entries.size(), 6u);
    EXPECT_EQ(ds->entries[3].locmap, 1);
    EXPECT_EQ(wx7_param_parse_location(wx7_dataset_get_param(ds.get(), "maxloc", "0")), -1);
    ASSERT_EQ(wx7_dataset_save(ds.get()), 0);
    EXPECT_EQ(testsupport::read_file(path),
              "# head\n"
              "ind_Aa:index::0:0:\n"
              "# middle comment\r\n"
              "dat_A:data::0:-1:locmap\n"
              "maxloc:param:$:0:0:\n"
              "short:index::0:0:\n");
}

TEST_F(DatasetTest, NewParametersStandAfterTheHeader) {
    auto ds = create();
    wx7_dataset_set_param(ds.get(), "version", wx7_param_int(3));
    wx7_dataset_set_param(ds.get(), "maxloc", wx7_param_location(-1));
    wx7_dataset_set_param(ds.get(), "version", wx7_param_int(4));
    wx7_dataset_set_bucket(ds.get(), "dat_B", 0);
    wx7_dataset_set_tier(ds.get(), "dat_B", 2);
    wx7_dataset_set_locmap(ds.get(), "dat_B", 1);
    wx7_dataset_set_bucket(ds.get(), "no_such", 7);
    ASSERT_EQ(wx7_dataset_save(ds.get()), 0);
    const std::string text = testsupport::read_file(path);
    EXPECT_EQ(text.substr(0, text.find("ind_Aa")),
              "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap\n"
              "maxloc:param:$:0:0:\nversion:param:4:0:0:\n");
    EXPECT_NE(text.find("\ndat_B:data::2:0:locmap\n"), std::string::npos);
    EXPECT_EQ(wx7_param_location(4294967295u), "4294967295");
    EXPECT_EQ(wx7_param_parse_location("4294967295"), 4294967295ll);
}

TEST_F(DatasetTest, SaveKeepsBackupAndMissingFileIsRestoredFromIt) {
    auto ds = create();
    const std::string first = testsupport::read_file(path);
    wx7_dataset_set_param(ds.get(), "version", "1");
    ASSERT_EQ(wx7_dataset_save(ds.get()), 0);
    EXPECT_EQ(testsupport::read_file(path + ".old"), first);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A writer that died between its steps leaves only the backup.
    std::filesystem::remove(path);
    int created = 0;
    auto restored = wx7_dataset_open(path, &created, 0, 0);
    ASSERT_TRUE(restored);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(testsupport::read_file(path), first);
    EXPECT_FALSE(std::filesystem::exists(path + ".old"));
}

TEST_F(DatasetTest, SaveRefusesWhenTheCurrentFileCannotBeBackedUp) {
    auto ds = create();
    std::filesystem::remove(path);
    EXPECT_EQ(wx7_dataset_save(ds.get()), -1);
}

TEST_F(DatasetTest, DestroyRemovesListedFilesOnly) {
    auto ds = create();
    for (const char* name : {"ind_Ab", "ind_Ab.1", "ind_Ab.3", "dat_C.2", "locmap", "unlisted", "dataset.old", "dataset.lock"})
        testsupport::write_file(home.path(name), "x");
    ASSERT_EQ(wx7_dataset_destroy(std::move(ds), home.dir()), 0);
    for (const char* gone : {"dataset", "ind_Ab", "ind_Ab.1", "ind_Ab.3", "dat_C.2", "locmap"})
        EXPECT_FALSE(std::filesystem::exists(home.path(gone))) << gone;
    for (const char* kept : {"unlisted", "dataset.old", "dataset.lock"})
        EXPECT_TRUE(std::filesystem::exists(home.path(kept))) << kept;
}

TEST(ReadStreams, SmallFilesAreHeldWhole) {
    testsupport::TempHome home;
    testsupport::write_file(home.path("tiny"), "0123456789");
    testsupport::write_file(home.path("small"), std::string(500000, 'a'));
    testsupport::write_file(home.path("large"), std::string(500001, 'b'));
    wx7_xstream_ptr tiny(wx7_xfopen(home.path("tiny"), "rb"));
    wx7_xstream_ptr small(wx7_xfopen(home.path("small"), "rb"));
    wx7_xstream_ptr large(wx7_xfopen(home.path("large"), "r"));
    ASSERT_TRUE(tiny && small && large);
    EXPECT_TRUE(wx7_xwhole(tiny.get()));  // read into memory
    EXPECT_TRUE(wx7_xwhole(small.get()));  // mapped
    EXPECT_FALSE(wx7_xwhole(large.get()));
    char bytes[4] = {};
    EXPECT_EQ(wx7_xpread(tiny.get(), 7, bytes, sizeof bytes), 3u);
    EXPECT_STREQ(bytes, "789");
    EXPECT_FALSE(wx7_xfopen(home.path("small"), "w"));
    EXPECT_FALSE(wx7_xfopen("", "r"));
    // Reading, seeking and duplicating through the 8192-byte buffer.
    ASSERT_EQ(wx7_xseek(large.get(), -1, SEEK_END), 0);
    EXPECT_EQ(wx7_xgetc(large.get()), 'b');
    EXPECT_EQ(wx7_xgetc(large.get()), -1);
    EXPECT_TRUE(large->eof);
    ASSERT_EQ(wx7_xseek(large.get(), 8190, SEEK_SET), 0);
    EXPECT_EQ(wx7_xget32(large.get()), 0x62626262);
    wx7_xstream_ptr copy(wx7_xdup(large.get()));
    EXPECT_EQ(wx7_xtell(copy.get()), 8194);
    EXPECT_EQ(wx7_xget64low(copy.get()), 0x62626262);
    EXPECT_EQ(wx7_xtell(copy.get()), 8202);
    EXPECT_EQ(wx7_xtell(large.get()), 8194);
    // A path with an open stream is never rewritten in this process.
    EXPECT_THROW(wx7_wopen(home.path("small")), plat::FileException);
}

class LayoutTest : public ::testing::Test {
protected:
    testsupport::TempHome home;

    void write_dataset(const std::string& lines) { testsupport::write_file(home.path("dataset"), lines); }

    // A valid minimal layout: 4 tiers of 3 slots (2 buckets), 3 data slots.
    static std::string tiers(const char* tier0, const char* tier1) {
        std::string text = std::string(tier0) + tier1;
        for (int t = 2; t < 4; ++t)
            for (char s = 'a'; s < 'd'; ++s)
                text += std::string("ind_") + char('A' + t) + s + ":index::" + std::to_string(t) + ":-1:\n";
        return text;
    }
};

TEST_F(LayoutTest, ValidLayoutOpens) {
    write_dataset(tiers("ind_Aa:index::0:0:\nind_Ab:index::0:1:\nind_Ac:index::0:-1:\n",
                        "ind_Ba:index::1:-1:\nind_Bb:index::1:-1:\nind_Bc:index::1:-1:\n") +
                  "dat_A:data::0:-1:\ndat_B:data::0:-1:\ndat_C:data::0:-1:\n");
    for (const char* f : {"ind_Aa", "ind_Aa.1", "ind_Aa.2", "ind_Aa.3", "ind_Ab", "ind_Ab.1", "ind_Ab.2", "ind_Ab.3"})
        testsupport::write_file(home.path(f), "");
    std::int32_t version = -1;
    auto index = wx7_index_open(home.dir(), false, &version);
    ASSERT_TRUE(index);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(index->buckets, 2);
    EXPECT_EQ(index->tiers_in_use, 1);
    EXPECT_EQ(index->tiers_listed, 4);
    // A used file that is missing fails the open of a committed dataset.
    index.reset();
    std::filesystem::remove(home.path("ind_Ab.2"));
    EXPECT_FALSE(wx7_index_open(home.dir(), false, &version));
}

TEST_F(LayoutTest, BrokenLayoutsAreRefused) {
    const std::string data3 = "dat_A:data::0:-1:\ndat_B:data::0:-1:\ndat_C:data::0:-1:\n";
    const std::string tier0 = "ind_Aa:index::0:0:\nind_Ab:index::0:1:\nind_Ac:index::0:-1:\n";
    const std::string tier1_free = "ind_Ba:index::1:-1:\nind_Bb:index::1:-1:\nind_Bc:index::1:-1:\n";
    const std::string cases[] = {
        // tier 1 in use while tier 0 is not
        tiers("ind_Aa:index::0:-1:\nind_Ab:index::0:-1:\nind_Ac:index::0:-1:\n",
              "ind_Ba:index::1:0:\nind_Bb:index::1:1:\nind_Bc:index::1:-1:\n") + data3,
        // two data entries
        tiers(tier0.c_str(), tier1_free.c_str()) + "dat_A:data::0:-1:\ndat_B:data::0:-1:\n",
        // a tier without a free entry
        tiers("ind_Aa:index::0:0:\nind_Ab:index::0:1:\nind_Ac:index::0:2:\n", tier1_free.c_str()) + data3,
        // buckets with a gap
        tiers("ind_Aa:index::0:0:\nind_Ab:index::0:2:\nind_Ac:index::0:-1:\n", tier1_free.c_str()) + data3,
        // a tier in use with fewer buckets than tier 0
        tiers(tier0.c_str(), "ind_Ba:index::1:0:\nind_Bb:index::1:-1:\nind_Bc:index::1:-1:\n") + data3,
        // a tier number out of range
        tiers(tier0.c_str(), tier1_free.c_str()) + "ind_Zz:index::40:-1:\n" + data3,
        // data sequence with a gap
        tiers(tier0.c_str(), tier1_free.c_str()) + "dat_A:data::0:1:\n" + data3,
        // fewer than two free data entries
        tiers(tier0.c_str(), tier1_free.c_str()) + "dat_A:data::0:0:\ndat_B:data::0:1:\ndat_C:data::0:-1:\n",
        // a propagation past the last bucket
        tiers(tier0.c_str(), tier1_free.c_str()) + data3 + "propagate:param:3:0:0:\n",
    };
    for (const auto& text : cases) {
        write_dataset(text);
        std::int32_t version = 0;
        try {
            wx7_index_open(home.dir(), false, &version);
            ADD_FAILURE() << "accepted:\n" << text;
        } catch (const plat::FileException& e) {
            EXPECT_EQ(e.cause(), plat::FileException::generic);
        }
    }
}

}  // namespace
