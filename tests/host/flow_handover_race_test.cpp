// The hand-over against another program of the user working in the temporary folder: in the
// moment between writing the copy and holding it, a racer overwrites it, swaps it for its own
// program, or puts a hard link to another file at its name; names are taken beforehand; a scanner
// holds the fresh copy for a while. Only our own image may ever start, nothing outside the
// temporary folder may change, and nothing of ours may stay behind.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;
using installation::Folders;

const Folders kFolders;
const std::string kTemp = sim::kTempFolder;  // with its trailing backslash
const std::string kStash = kTemp + "stash.exe";
const std::string kUserFile = "C:\\users\\tester\\Documents\\notes.txt";
// The launcher's program as the installation lays it out: its content is its own path.
const std::string kOurs = kFolders.Uninstaller();
const char kRacers[] = "MZ racer";

// The hold is the launcher's fourth open: its program file, the fresh copy, the check of the entry at
// its name, then the hold; each further try of the hold checks the entry again.
const int kEntryOpen = 3;
const int kHoldOpen = 4;
// The open after the last of the 40 tries of the hold: the clean-up's.
const int kAfterHoldTries = kEntryOpen + 2 * 40;
void HoldOffEveryTry() {
    for (int nth = kHoldOpen; nth < kAfterHoldTries; nth += 2)
        sim::FailCall("CreateFileW", nth, -1, ERROR_SHARING_VIOLATION);
}

// The copy's name as the launcher makes it first: from the clock at the start.
std::string FirstCopyName() {
    char name[32];
    snprintf(name, sizeof name, "Del%X.tmp", (unsigned)(sim::Now() & 0xFFFF));
    return kTemp + name;
}

// Everything on the machine outside the temporary folder, with the content of each file.
std::vector<std::string> OutsideTemp() {
    std::vector<std::string> out;
    for (const std::string& path : sim::Tree())
        if (path.compare(0, kTemp.size() - 1, kTemp.substr(0, kTemp.size() - 1)) != 0)
            out.push_back(path + (sim::IsFolder(path) ? "" : " = " + sim::FileContent(path)));
    return out;
}

struct RaceCase {
    const char* name;
    std::function<void(const std::string& copy)> race;  // just before the hold is taken
    bool starts;
    std::vector<std::string> leftInTemp;  // besides nothing of ours; kAtName for the copy's name
};

// The racer's entries at the copy's name stay: a hold on what is not the file we made takes its
// delete-on-close back.
const char kAtName[] = "copy";

const RaceCase kRaces[] = {
    {"overwritten in place", [](const std::string& copy) { EXPECT_EQ(0u, sim::Overwrite(copy, kRacers)); }, false, {}},
    // Our image with more after it, or with one byte changed, is not our image: every byte counts,
    // and the length.
    {"bytes appended in place",
     [](const std::string& copy) { EXPECT_EQ(0u, sim::Overwrite(copy, kOurs + kRacers)); },
     false,
     {}},
    {"only its last byte changed in place",
     [](const std::string& copy) {
         std::string changed = kOurs;
         changed.back() = changed.back() == 'x' ? 'y' : 'x';
         EXPECT_EQ(0u, sim::Overwrite(copy, changed));
     },
     false,
     {}},
    {"renamed away, its own program put at the name",
     [](const std::string& copy) {
         EXPECT_EQ(0u, sim::Rename(copy, kStash));
         sim::AddFile(copy, kRacers);
     },
     false,
     {kAtName, kStash}},
    // The same bytes, but not the file we made: what it was made from is not ours to trust.
    {"renamed away, a copy of our image put at the name",
     [](const std::string& copy) {
         EXPECT_EQ(0u, sim::Rename(copy, kStash));
         sim::AddFile(copy, kOurs);
     },
     false,
     {kAtName, kStash}},
    {"deleted and replaced",
     [](const std::string& copy) {
         EXPECT_EQ(0u, sim::Delete(copy));
         sim::AddFile(copy, kRacers);
     },
     false,
     {kAtName}},
    // The hold opens the other file through the link, and leaves it as it was.
    {"replaced by a hard link to the user's file",
     [](const std::string& copy) {
         EXPECT_EQ(0u, sim::Delete(copy));
         EXPECT_EQ(0u, sim::AddHardLink(copy, kUserFile));
     },
     false,
     {kAtName}},
    {"deleted", [](const std::string& copy) { EXPECT_EQ(0u, sim::Delete(copy)); }, false, {}},
    // A second name for our own copy changes nothing: it is the same file, and while it is held
    // nobody can write it through that name either.
    {"a hard link made to it",
     [](const std::string& copy) { EXPECT_EQ(0u, sim::AddHardLink(kTemp + "mine.exe", copy)); },
     true,
     {kTemp + "mine.exe"}},
};

TEST(HandoverRace, OnlyOurOwnImageEverStarts) {
    for (const RaceCase& c : kRaces) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::AddFile(kUserFile, "the user's");
        const std::string copy = FirstCopyName();
        sim::BeforeCall("CreateFileW", kEntryOpen, [&] { c.race(copy); });
        const std::vector<std::string> outside = OutsideTemp();
        sim::AnswerBoxes({IDOK, IDOK});

        RunUninstall();

        const int child = ChildPid();
        EXPECT_EQ(c.starts, child != 0);
        if (child) {
            EXPECT_EQ(copy, sim::ProcessOf(child).modulePath);
            EXPECT_EQ(kOurs, sim::FileContent(copy));
            EXPECT_EQ((std::vector<std::string>{kConfirmText}), BoxTexts(1));
            sim::RunAs(child, [] {});
        } else {
            EXPECT_EQ((std::vector<std::string>{kConfirmText, kErrorText}), BoxTexts(1));
        }
        sim::EndProcess(1);
        EXPECT_EQ(outside, OutsideTemp()) << "a file outside the temporary folder changed";
        EXPECT_EQ("the user's", sim::FileContent(kUserFile));
        std::vector<std::string> left;
        for (const std::string& name : c.leftInTemp) left.push_back(name == kAtName ? copy : name);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, sim::Tree(kTemp.substr(0, kTemp.size() - 1)));
    }
}

// From the hold on, until the child has its copy, the racer gets nowhere: it cannot write,
// rename or delete the copy, nor write it through a hard link; the child runs our image.
TEST(HandoverRace, TheHoldKeepsEveryoneOutUntilTheChildHasIt) {
    LayOutLauncher();
    const std::string copy = FirstCopyName();
    const std::string link = kTemp + "link.exe";
    std::vector<DWORD> racer;
    sim::BeforeCall("CreateProcessW", 1, [&] {
        racer = {sim::Overwrite(copy, kRacers), sim::Rename(copy, kStash), sim::Delete(copy),
                 sim::AddHardLink(link, copy), sim::Overwrite(link, kRacers)};
    });
    ASSERT_TRUE(HandOverFromProgramFolder());
    const DWORD sharing = ERROR_SHARING_VIOLATION;
    EXPECT_EQ((std::vector<DWORD>{sharing, sharing, sharing, 0, sharing}), racer);
    EXPECT_EQ(copy, sim::ProcessOf(ChildPid()).modulePath);
    EXPECT_EQ(kOurs, sim::FileContent(copy));
}

// Names that are taken are passed over, never opened: a planted file and a link to the user's file
// at the first names stay as they were, and the copy gets the next free name. When every name
// tried is taken, nothing starts and nothing is made.
TEST(HandoverRace, TakenNamesAreNeverOpened) {
    struct NamesCase {
        const char* name;
        int taken;
        bool starts;
    };
    for (const NamesCase& c : {NamesCase{"three taken", 3, true}, NamesCase{"all 64 taken", 64, false}}) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::AddFile(kUserFile, "the user's");
        const unsigned first = sim::Now() & 0xFFFF;
        std::vector<std::string> planted;
        for (int i = 0; i < c.taken; ++i) {
            char name[32];
            snprintf(name, sizeof name, "Del%X.tmp", first + (unsigned)i);
            planted.push_back(kTemp + name);
            if (i == 1)
                sim::AddFileLink(planted.back(), kUserFile);
            else
                sim::AddFile(planted.back(), kRacers);
        }
        const std::vector<std::string> before = sim::Tree();
        EXPECT_EQ(c.starts, HandOverFromProgramFolder());
        for (const std::string& path : planted) {
            if (!sim::IsLink(path)) {
                EXPECT_EQ(kRacers, sim::FileContent(path)) << path;
            }
        }
        EXPECT_EQ("the user's", sim::FileContent(kUserFile));
        if (c.starts) {
            char name[32];
            snprintf(name, sizeof name, "Del%X.tmp", first + (unsigned)c.taken);
            EXPECT_EQ(kTemp + name, sim::ProcessOf(ChildPid()).modulePath);
        } else {
            EXPECT_EQ(before, sim::Tree());
        }
    }
}

// A scanner that opened the fresh copy without sharing its deletion keeps the hold from being
// taken: the launcher waits it out for up to 2 s (50 ms between tries) and then starts the
// child, or, past that, starts nothing. What the scanner holds cannot be deleted then; it stays.
TEST(HandoverRace, AScannerIsWaitedOutForUpTo2Seconds) {
    struct ScannerCase {
        const char* name;
        int releasedInPause;  // the pause it lets go in; 0: not within the wait
        bool starts;
    };
    const ScannerCase cases[] = {
        {"lets go in the first pause", 1, true},
        {"lets go in the last pause, after 1950 ms", 39, true},
        {"holds on", 0, false},
    };
    for (const ScannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        const std::string copy = FirstCopyName();
        int scanner = 0;
        sim::BeforeCall("CreateFileW", kEntryOpen, [&] { scanner = sim::HoldOpen(copy, false); });
        if (c.releasedInPause) sim::BeforeCall("Sleep", c.releasedInPause, [&] { sim::Release(scanner); });
        const DWORD start = sim::Now();
        EXPECT_EQ(c.starts, HandOverFromProgramFolder());
        EXPECT_EQ(c.starts ? c.releasedInPause : 39, sim::CallCount("Sleep"));
        for (const sim::Call& pause : sim::CallsOf("Sleep")) EXPECT_EQ("50", pause.args[0]);
        if (c.starts) {
            EXPECT_EQ(copy, sim::ProcessOf(ChildPid()).modulePath);
        } else {
            EXPECT_EQ(start + 39 * 50, sim::Now()) << "the wait is bounded";
            sim::Release(scanner);
            EXPECT_EQ((std::vector<std::string>{copy}), TempCopies());
        }
    }
}

// A scanner that keeps the hold from being had past the wait while allowing others to rename and
// delete (one that opened the copy for writing, sharing everything): the copy that could not be held
// goes only through a handle on the entry at its name that is checked to be the file we made. A
// racer that puts a link or a file of its own at the name meanwhile finds it as it left it, and the
// user's file behind a link as it was; our copy, renamed away by the racer, is beyond our reach.
TEST(HandoverRace, TheUnheldCopyGoesOnlyAsTheFileWeMade) {
    struct SwapCase {
        const char* name;
        std::function<void(const std::string& copy)> swap;  // before the clean-up's open
        std::vector<std::string> leftInTemp;                // kAtName for the copy's own name
    };
    const SwapCase cases[] = {
        {"nothing swapped", [](const std::string&) {}, {}},
        {"renamed away, a link to the user's file put at the name",
         [](const std::string& copy) {
             EXPECT_EQ(0u, sim::Rename(copy, kStash));
             sim::AddFileLink(copy, kUserFile);
         },
         {kAtName, kStash}},
        {"renamed away, a hard link to the user's file put at the name",
         [](const std::string& copy) {
             EXPECT_EQ(0u, sim::Rename(copy, kStash));
             EXPECT_EQ(0u, sim::AddHardLink(copy, kUserFile));
         },
         {kAtName, kStash}},
        {"deleted, its own program put at the name",
         [](const std::string& copy) {
             EXPECT_EQ(0u, sim::Delete(copy));
             sim::AddFile(copy, kRacers);
         },
         {kAtName}},
    };
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::AddFile(kUserFile, "the user's");
        const std::string copy = FirstCopyName();
        HoldOffEveryTry();
        sim::BeforeCall("CreateFileW", kAfterHoldTries, [&] { c.swap(copy); });
        const std::vector<std::string> outside = OutsideTemp();
        std::vector<std::string> expected;
        for (const std::string& left : c.leftInTemp) expected.push_back(left == kAtName ? copy : left);
        std::sort(expected.begin(), expected.end());

        EXPECT_FALSE(HandOverFromProgramFolder());

        sim::EndProcess(1);
        EXPECT_EQ(outside, OutsideTemp()) << "a file outside the temporary folder changed";
        EXPECT_EQ("the user's", sim::FileContent(kUserFile));
        EXPECT_EQ(expected, sim::Tree(kTemp.substr(0, kTemp.size() - 1)));
        if (!c.leftInTemp.empty()) {
            EXPECT_NE(kOurs, sim::FileContent(copy)) << "the racer's entry was replaced";
        }
    }
}

// Under Wine's rules a file link opened as itself is opened as what it points to, and a
// delete-on-close hold or a delete mark through it would delete the user's file. A link to the
// user's file put at the copy's name before a try of the hold, or, with the hold kept from being had
// past the wait, before the clean-up: the user's file stays, and so does the link. (Between a try's
// check of the entry and its hold, a moment of one call, a link would still be followed there.)
TEST(HandoverRace, UnderWinesLinkRulesALinkAtTheNameLeavesItsTargetAlone) {
    struct Case {
        const char* name;
        int beforeOpen;        // the open of CreateFileW the link is put in place before
        bool heldOff = false;  // every try of the hold meets a sharing violation
    };
    const Case cases[] = {
        {"before the check of the entry", kEntryOpen},
        {"before a later try of the hold", kHoldOpen + 2, true},
        {"before the clean-up of a copy that could not be held", kAfterHoldTries, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::SetLinkRules(sim::LinkRules::Wine);
        sim::AddFile(kUserFile, "the user's");
        const std::string copy = FirstCopyName();
        if (c.heldOff) HoldOffEveryTry();
        sim::BeforeCall("CreateFileW", c.beforeOpen, [&] {
            EXPECT_EQ(0u, sim::Rename(copy, kStash));
            sim::AddFileLink(copy, kUserFile);
        });

        EXPECT_FALSE(HandOverFromProgramFolder());

        sim::EndProcess(1);
        EXPECT_EQ("the user's", sim::FileContent(kUserFile));
        EXPECT_TRUE(sim::IsLink(copy));
    }
}

// Between the check of the copy and its start another program of the user changes what the copy's
// path names: TEMP is a folder link it points at a folder of its own, or TEMP itself is renamed away
// with the copy held and a folder of its own put in its place, each with its program at the copy's
// name. The start goes by the held file's own place, which that path is checked to name once more;
// the started image is compared with the hold before anything of it runs.
enum class StartOutcome { OursRuns, EndedUnrun, NothingStarted };

struct StartRaceCase {
    const char* name;
    sim::RenameRules rules;
    bool tempIsLink;
    const char* racesBefore;  // the first call of this the racer acts before
    StartOutcome outcome;
};

const StartRaceCase kStartRaces[] = {
    // The final path has no link on the way: it names the held file wherever the link points.
    {"TEMP a folder link, pointed elsewhere before the start", sim::RenameRules::Windows, true, "CreateProcessW",
     StartOutcome::OursRuns},
    // Windows refuses to rename a folder below which a file is open: the held copy's path stays its own.
    {"TEMP renamed away before the start: refused", sim::RenameRules::Windows, false, "CreateProcessW",
     StartOutcome::OursRuns},
    // Wine renames it: the start path names the racer's program, whose image is ended unrun.
    {"TEMP renamed away before the start, under Wine", sim::RenameRules::Wine, false, "CreateProcessW",
     StartOutcome::EndedUnrun},
    // Wine's final path then still names the old place, where the racer's program is now: the check
    // by that path refuses it before anything starts.
    {"TEMP renamed away before the final path is learnt, under Wine", sim::RenameRules::Wine, false,
     "GetFinalPathNameByHandleW", StartOutcome::NothingStarted},
};

TEST(HandoverRace, WhatStartsIsTheHeldFile) {
    const std::string link = "C:\\users\\tester\\Temp Link", realTemp = "C:\\users\\tester\\Real Temp";
    const std::string racersFolder = "C:\\users\\tester\\Racer", moved = "C:\\users\\tester\\Moved";
    for (const StartRaceCase& c : kStartRaces) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::SetRenameRules(c.rules);
        std::string temp = kTemp.substr(0, kTemp.size() - 1), heldFolder = temp;
        if (c.tempIsLink) {
            sim::AddFolder(realTemp);
            sim::AddFolderLink(link, realTemp);
            sim::SetTempFolder(link + "\\", false);
            temp = link;
            heldFolder = realTemp;
        }
        const std::string name = FirstCopyName().substr(kTemp.size());
        const std::string copy = temp + "\\" + name, held = heldFolder + "\\" + name;
        sim::BeforeCall(c.racesBefore, 1, [&] {
            if (c.tempIsLink) {
                sim::AddFile(racersFolder + "\\" + name, kRacers);
                sim::AddFolderLink(link, racersFolder);
            } else if (sim::Rename(temp, moved) == 0) {
                sim::AddFile(copy, kRacers);
            }
        });
        const std::vector<std::string> installed = sim::Tree(kFolders.ProgramFolder());
        sim::AnswerBoxes({IDOK, IDOK});

        RunUninstall();

        const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
        switch (c.outcome) {
            case StartOutcome::OursRuns:
                EXPECT_TRUE(ChildRuns());
                EXPECT_EQ(held, child.modulePath);
                EXPECT_EQ(kOurs, sim::FileContent(child.modulePath));
                EXPECT_EQ(heldFolder, child.currentFolder);
                EXPECT_EQ((std::vector<std::string>{kConfirmText}), BoxTexts(1));
                break;
            case StartOutcome::EndedUnrun:
                ASSERT_NE(0, child.pid);
                EXPECT_EQ(kRacers, sim::FileContent(child.modulePath));
                EXPECT_FALSE(child.running);
                EXPECT_EQ(1u, child.exitCode);
                EXPECT_EQ(0, sim::CallCount("ResumeThread"));
                EXPECT_EQ((std::vector<std::string>{kConfirmText, kErrorText}), BoxTexts(1));
                break;
            case StartOutcome::NothingStarted:
                EXPECT_TRUE(sim::Starts().empty());
                EXPECT_EQ((std::vector<std::string>{kConfirmText, kErrorText}), BoxTexts(1));
                break;
        }
        sim::EndProcess(1);
        if (child.pid) sim::EndProcess(child.pid);
        EXPECT_EQ(installed, sim::Tree(kFolders.ProgramFolder()));
        for (const std::string& path : sim::Tree(heldFolder))
            EXPECT_NE(kOurs, sim::FileContent(path)) << "our copy was left at " << path;
        // Under Wine our copy, moved away with its folder, is not deleted by the hold's last close.
        if (c.rules == sim::RenameRules::Wine) {
            EXPECT_EQ((std::vector<std::string>{moved + "\\" + name}), sim::Tree(moved));
        }
    }
}

}  // namespace
