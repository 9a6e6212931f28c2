// Every file operation of a save, failed in turn: a whole save runs once per operation index N
// with the N-th operation failing (a full disk, an I/O error, a refused permission), until a
// run needs no failure. After each run the data file holds exactly the old or the new content,
// every generation what it held or what the rotation put there, no work file is left, and a
// failure was reported with its reason. The settings file has its own run in the shell's tests.
#include "document_core/datafile.h"
#include "document_core/schema.h"
#include "os/fileio.h"
#include "scratch.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr int kErrors[] = {ENOSPC, EIO, EACCES};

std::unique_ptr<TXMLDocument> Tree(const std::string& version) {
    auto tree = NewDataTree();
    TDOMElement* page = AppendPageElement(tree->DocumentElement(), version, "info");
    AppendPageStyle(page, "", NaturalColumnTable());
    for (int i = 0; i < 3; ++i) {
        TDOMElement* item = AppendItemElement(page);
        WriteItemField(item, FieldDescription, "Mail box " + std::to_string(i));
        WriteItemField(item, FieldPassword, "s3cret " + version);
    }
    return tree;
}

std::string VersionOf(const std::string& name, bool encrypted) {
    ReadOutcome outcome;
    try {
        auto tree = ReadDataFile(name, encrypted, "pass", outcome);
        return tree == nullptr ? "" : AttributeOf(FirstPageElement(DataRoot(tree.get())), "name");
    } catch (const std::exception&) {
        return "";
    }
}

enum class Envelope { None, Legacy, Strong };

struct Form {
    const char* what;
    Envelope envelope;
    bool backupFolder;
    bool unnamed;
};

void PrintTo(const Form& form, std::ostream* out) {
    *out << form.what;
}

class SaveFaults : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir("data", 0700), 0);
        ASSERT_EQ(::mkdir("backups", 0700), 0);
        encrypted_ = GetParam().envelope != Envelope::None;
        data_ = encrypted_ ? "data/keys.crp" : "data/keys.xml";
        options_.encrypted = encrypted_;
        options_.passPhrase = "pass";
        options_.legacyEnvelope = GetParam().envelope == Envelope::Legacy;
        if (GetParam().envelope == Envelope::Strong) {
            // One key for every save: its derivation is not what is tested here.
            options_.key = StrongKey::Draw("pass", kCheapKdf);
        }
        options_.backups.generations = 4;
        options_.backups.useFolder = GetParam().backupFolder;
        options_.backups.folder = "backups";
        // The bytes of each version, made once by saves of their own.
        for (const char* version : {"old", "g1", "g2", "g3", "g4", "g5"}) {
            SaveOptions plain = options_;
            plain.backups.useFolder = false;
            ASSERT_TRUE(SaveDataFile(Tree(version).get(), "bytes", plain).Saved());
            bytes_[version] = ReadBytes("bytes");
            ASSERT_EQ(std::remove("bytes"), 0);
        }
    }

    std::string Generation(int n) const {
        const std::string base = data_.substr(0, data_.rfind('.'));
        return (GetParam().backupFolder ? "backups/keys" : base) + ".BK" + std::to_string(n);
    }

    // The data file at its old version with five generations, as full as the rotation gets.
    void Prepare() {
        WriteBytes(data_, bytes_["old"], 0600);
        for (int n = 1; n <= 5; ++n) {
            WriteBytes(Generation(n), bytes_["g" + std::to_string(n)], 0600);
        }
    }

    // What is on the disk as a map from name to bytes, hidden names included.
    std::map<std::string, std::string> Disk() const {
        std::map<std::string, std::string> disk;
        for (const char* sub : {"data", "backups"}) {
            for (const std::string& name : folder_.List(sub)) {
                disk[name] = ReadBytes(name);
            }
        }
        return disk;
    }

    // In memory where the system has a place for it: the steps are tested here, not the disk,
    // and a few hundred saves flush a few thousand times.
    ScratchFolder folder_{::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"};
    std::string data_;
    bool encrypted_ = false;
    SaveOptions options_;
    std::map<std::string, std::string> bytes_;
};

// The files on the disk by name, each as the version whose bytes it holds ("?" for other
// bytes); the data file as the version it reads as.
std::string Summary(const std::map<std::string, std::string>& disk,
                    const std::map<std::string, std::string>& versions, const std::string& data,
                    bool encrypted) {
    std::string summary;
    for (const auto& [name, bytes] : disk) {
        std::string label = "?";
        for (const auto& [version, known] : versions) {
            if (bytes == known) {
                label = version;
            }
        }
        if (name == data && label == "?") {
            label = VersionOf(data, encrypted) + "?";
        }
        summary += name + "=" + label + " ";
    }
    return summary;
}

TEST_P(SaveFaults, NoFailingOperationLosesAnything) {
    const auto tree = Tree("new");
    for (const int error : kErrors) {
        const std::string reason = std::strerror(error);
        for (int n = 1;; ++n) {
            Prepare();
            const auto before = Disk();
            SaveResult result;
            int count = 0;
            std::string failed;
            {
                FailingOperation fault(n, error, GetParam().unnamed, "data/");
                result = SaveDataFile(tree.get(), data_, options_);
                count = fault.count;
                failed = fault.failed;
            }
            const auto after = Disk();
            const std::string run = std::string(GetParam().what) + ", " + reason + " at " +
                                    std::to_string(n) + " (" + failed +
                                    "): " + Summary(after, bytes_, data_, encrypted_) +
                                    result.error + result.warning;
            const bool saved = result.Saved();
            // What each name may hold: the new version or the old, every generation what it
            // held or what the rotation put there, and nothing else (no work file, no lock).
            std::map<std::string, std::string> unrotated = before;
            std::map<std::string, std::string> rotated = before;
            rotated[Generation(1)] = bytes_["old"];
            for (int g = 2; g <= 5; ++g) {
                rotated[Generation(g)] = bytes_["g" + std::to_string(g - 1)];
            }
            if (saved) {
                EXPECT_EQ(VersionOf(data_, encrypted_), "new") << run;
                unrotated[data_] = rotated[data_] = after.count(data_) ? after.at(data_) : "";
                EXPECT_TRUE(after == rotated || after == unrotated) << run;
                if (after != rotated) {
                    EXPECT_NE(result.warning.find("no backup"), std::string::npos) << run;
                }
            } else {
                EXPECT_EQ(after, unrotated) << run << ": a failed save changes nothing";
                EXPECT_EQ(result.status, SaveStatus::Failed) << run;
            }
            // Whatever the failure did, it was told with the system's reason.
            if (!saved || !result.warning.empty()) {
                EXPECT_NE((result.error + result.warning).find(reason), std::string::npos) << run;
            }
            if (count < n) {
                // No operation was left to fail: this run went through untouched.
                EXPECT_TRUE(saved && result.warning.empty() && after == rotated) << run;
                EXPECT_GT(n, 10) << "every save has more steps than that";
                break;
            }
        }
    }
}

const Form kForms[] = {
    {"plain", Envelope::None, false, true},
    {"plain, a backup folder", Envelope::None, true, true},
    {"plain, named work files", Envelope::None, false, false},
    {"legacy", Envelope::Legacy, false, true},
    {"legacy, a backup folder", Envelope::Legacy, true, true},
    {"legacy, a backup folder, named work files", Envelope::Legacy, true, false},
    {"strong", Envelope::Strong, false, true},
    {"strong, a backup folder", Envelope::Strong, true, true},
    {"strong, named work files", Envelope::Strong, false, false},
};

INSTANTIATE_TEST_SUITE_P(Forms, SaveFaults, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& test) {
                             std::string name;
                             for (const char* c = test.param.what; *c != 0; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

} // namespace
