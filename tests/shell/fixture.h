#pragma once

// The real application in the test process: started as the program starts, with a scratch
// folder as the current directory, its settings file and a stand-in for its own program file
// (a script that notes the arguments it was started with), and driven through the scripted
// user.

#include "document/pagemanager.h"
#include "document/record.h"
#include "document/xmldoc.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "scratch.h"
#include "shell/application.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The start sequence with these command-line arguments (the program's name is added).
    // False when it ended the start, with the exit code in `exitCode`.
    bool Start(const std::vector<std::string>& arguments = {});
    // Ends the application as the message loop's end does.
    void Stop();

    HWND Frame() const { return MainFrame(); }
    HWND Notebook() const { return Application().notebook; }
    std::string Title() const;
    // The notebook's pages, in order, and the container of each.
    std::size_t PageCount() const;
    HWND Container(std::size_t page) const;
    // The page on top of the notebook.
    HWND ShownContainer() const;
    // The records of a container in item order (filtered ones included), and their
    // descriptions.
    std::vector<ContainerRecord*> Records(HWND cnr) const;
    std::vector<std::string> Descriptions(HWND cnr) const;
    // The records the container shows (its filter passed).
    std::vector<std::string> ShownDescriptions(HWND cnr) const;
    // Clicks the record whose description it is, which selects it.
    ContainerRecord* Select(HWND cnr, const std::string& description);
    // The texts of a submenu of the menu bar, "id text" each, with " [x]" when checked.
    std::vector<std::string> MenuItems(USHORT submenu) const;
    bool Checked(USHORT item) const;
    // WM_QUIT waits in the queue: the application decided to end.
    bool QuitPosted() const;
    // The arguments the stand-in program was started with (waits for it a while); empty
    // when it was not started.
    std::vector<std::string> Launched(int waitMs = 3000) const;

    ScratchFolder dir;
    CheapKeys cheap;
    std::string settingsFile = dir / "cvcfg.ini";
    std::string launcher = dir / "bin/corvane";
    std::string launchedFile = dir / "bin/launched.txt";
    bool started = false;
};

// A plain data file of the pages given as "<Page ...>...</Page>" texts.
std::string DataFile(const std::string& pages);
// Two pages: "Web" (Mail, Bank, Shop) and "Home" (Router).
extern const char* const kSmallFile;
// Writes the plain file, or the encrypted one under the pass phrase when given: in the strong
// envelope, or the legacy one.
void WriteDataFile(const std::string& name, const std::string& text,
                   const std::string& passPhrase = {}, bool legacy = false);
// Whether the file holds no text in the clear and opens with the pass phrase.
bool Enciphered(const std::string& name, const std::string& passPhrase);
