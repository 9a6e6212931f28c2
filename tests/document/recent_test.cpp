/*
 * Exercises the list of recently opened files, which holds at most five names with the newest
 * first. Appending adds at the end and leaves a repeated name where it is, while pushing moves a
 * name to the front. Entries and Full give the tests a readable snapshot and a filled list to
 * start from.
 */
#include "document_core/recent.h"
#include "os/files.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const RecentFiles& list) {
    std::vector<std::string> out;
    // Positions count from 1. Position 0 and positions past Count() give an empty string, as the
    // first test checks.
    for (int i = 1; i <= list.Count(); ++i) {
        out.push_back(list.Entry(i));
    }
    return out;
}

RecentFiles Full() {
    RecentFiles list;
    for (const char* name : {"/d/1.xml", "/d/2.xml", "/d/3.xml", "/d/4.xml", "/d/5.xml"}) {
        list.AppendRecentFile(name);
    }
    return list;
}

TEST(RecentFiles, AppendSkipsNamesWithoutFileAndRepeatsIgnoringCase) {
    RecentFiles list;
    list.AppendRecentFile("/d/a.xml");
    list.AppendRecentFile("/d/");
    list.AppendRecentFile("");
    // This matches the first entry when case is ignored, so the list stays as it is and keeps the
    // earlier spelling.
    list.AppendRecentFile("/D/A.XML");
    list.AppendRecentFile("/d/b.crp");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d/a.xml", "/d/b.crp"}));
    EXPECT_EQ(list.Entry(0), "");
    EXPECT_EQ(list.Entry(3), "");
}

TEST(RecentFiles, NamesAreStoredInFullAgainstTheCurrentDirectory) {
    RecentFiles list;
    list.PushRecentFile("keys.xml");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entry(1), GetCurrentDir() + "/keys.xml");
}

TEST(RecentFiles, PushPutsTheNameFirstAndDropsItsOlderCopy) {
    RecentFiles list;
    list.AppendRecentFile("/d/1.xml");
    list.AppendRecentFile("/d/2.xml");
    list.AppendRecentFile("/d/3.xml");
    // Unlike an append, a push replaces the stored spelling with the new one.
    list.PushRecentFile("/D/3.xml");
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/D/3.xml", "/d/1.xml", "/d/2.xml"}));
    list.PushRecentFile("");
    EXPECT_EQ(list.Count(), 3) << "no document name leaves the list as it was";
}

TEST(RecentFiles, AFullListDropsTheOldestBeforeTheRepeat) {
    RecentFiles a = Full();
    a.PushRecentFile("/d/new.xml");
    EXPECT_EQ(Entries(a), (std::vector<std::string>{"/d/new.xml", "/d/1.xml", "/d/2.xml",
                                                    "/d/3.xml", "/d/4.xml"}));
    // The fifth entry is dropped first, then the older copy of 1.xml, so a full list shrinks to
    // four names here.
    RecentFiles b = Full();
    b.PushRecentFile("/d/1.xml");
    EXPECT_EQ(Entries(b),
              (std::vector<std::string>{"/d/1.xml", "/d/2.xml", "/d/3.xml", "/d/4.xml"}));
    RecentFiles c = Full();
    c.PushRecentFile("/d/5.xml");
    EXPECT_EQ(Entries(c), (std::vector<std::string>{"/d/5.xml", "/d/1.xml", "/d/2.xml", "/d/3.xml",
                                                    "/d/4.xml"}))
        << "the old fifth entry was pushed out before it could be found";
}

} // namespace
