/*
 * Collects the texts of each record in the tree, lets CheckPasswords judge them against the common
 * words and the current time, and prints one line for each finding or a single sentence when there
 * is none. The read vector owns the texts and is the last local to be destroyed, so its passwords
 * are wiped after the printing is over, or when an exception leaves the function.
 */
#include "base/wipe.h"
#include "command.h"
#include "document_core/passwordcheck.h"
#include "document_core/schema.h"
#include "records.h"
#include "table.h"
#include "wordlist/wordlist.h"

#include <string>
#include <vector>

namespace {

// The texts a record is checked by, read once from the tree and wiped when done.
struct ReadRecord {
    std::string page, description, password, expiry;
    bool check = true;
    // Declaring a destructor leaves the type without an implicit move, so a growing vector would
    // copy the passwords; hence the reserve before the loop.
    ~ReadRecord() { SecureWipe(password); }
};

} // namespace

void AuditRecords(std::ostream& out, const TDOMElement* root) {
    std::vector<ReadRecord> read;
    std::int32_t pages = 0;
    std::int64_t count = 0;
    CountPages(root, pages, count);
    read.reserve(std::size_t(count)); // one allocation: the records are not copied as it grows
    for (const TDOMElement* page = FirstPageElement(root); page != nullptr;
         page = NextPageElement(page)) {
        const std::string name = AttributeOf(page, schema::kPageName);
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            ReadRecord& r = read.emplace_back();
            r.page = name;
            r.description = ReadItemField(item, FieldDescription);
            r.password = ReadItemField(item, FieldPassword);
            r.expiry = ReadItemField(item, FieldExpiryDate);
            r.check = ReadExpireCheck(item);
        }
    }
    std::vector<CheckedRecord> records;
    records.reserve(read.size());
    for (const ReadRecord& r : read) {
        records.push_back({r.page, r.description, r.password, r.expiry, r.check});
    }
    const CommonWords words(PassphraseWords());
    const auto lines = CheckPasswords(records, words, Now());
    for (const PasswordCheckLine& line : lines) {
        out << Printable(DescribeLine(line, records)) << '\n';
    }
    // Also true for a tree without records, which reports 0 records.
    if (lines.empty()) {
        out << "No reused, weak, empty or expired passwords in " << records.size()
            << (records.size() == 1 ? " record\n" : " records\n");
    }
}
