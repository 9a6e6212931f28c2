// Bitwarden's unencrypted JSON export: "folders" (or an organisation's "collections") and
// "items", each item a login, a secure note, a card, an identity or an SSH key.

#include "base/text.h"
#include "exchange/book.h"
#include "exchange/json.h"

#include <unordered_map>

namespace exchange::detail {

namespace {

// An absent member arrives as a null pointer and reads as an empty text, so the readers below can
// ask for a member without checking that it exists. The conversion from UTF-8 to the process code
// page happens here, which is why nothing further down converts again.
std::string TextOf(const JsonValue* value) {
    return value == nullptr ? std::string() : FromUtf8(value->Text());
}

std::string Member(const JsonValue& object, std::string_view key) {
    return TextOf(object.Find(key));
}

// id to name, from an array of {"id", "name"}.
std::unordered_map<std::string, std::string> NamesById(const JsonValue* list) {
    std::unordered_map<std::string, std::string> names;
    // The caller passes on whatever Find gives it; a null list makes an empty map, in which no id
    // is found.
    if (list != nullptr) {
        for (const JsonValue& item : list->Items()) {
            // emplace leaves an existing key alone, so of two entries with the same id the first
            // one's name stays.
            names.emplace(Member(item, "id"), Member(item, "name"));
        }
    }
    return names;
}

// The members of a card, an identity or an SSH key, as memo lines with these labels.
void AddMembers(Entry& entry, const JsonValue* object,
                std::initializer_list<std::pair<const char*, const char*>> labels) {
    if (object == nullptr) {
        return;
    }
    // AddExtra drops empty values, so a member the object lacks leaves no line. The lines keep the
    // order of the labels: a card with only "code" and "brand" gives "Brand" first, then "Security
    // code".
    for (const auto& [key, label] : labels) {
        entry.AddExtra(label, Member(*object, key));
    }
}

void ReadLogin(Entry& entry, const JsonValue& login) {
    entry.user = Member(login, "username");
    entry.password = Member(login, "password");
    entry.AddExtra("TOTP", Member(login, "totp"));
    if (const JsonValue* uris = login.Find("uris")) {
        bool first = true;
        for (const JsonValue& uri : uris->Items()) {
            std::string text = Member(uri, "uri");
            // An empty address neither takes the URL column nor uses up `first`: the addresses "",
            // "one", "two" give the URL "one" and the memo line "URL: two".
            if (text.empty()) {
                continue;
            }
            if (first) {
                entry.url = std::move(text);
                first = false;
            } else {
                entry.AddExtra("URL", std::move(text));
            }
        }
    }
}

// Expects a cleared entry: extras are appended to what is there, and the user and the serial
// number are tested for being empty before they are filled. The order of the steps is also the
// order of the memo lines.
void ReadItem(Entry& entry, const JsonValue& item) {
    entry.title = Member(item, "name");
    entry.notes = Member(item, "notes");
    UnifyLineEnds(entry.notes);
    entry.lastModified = DateFromTimestamp(Member(item, "revisionDate"));
    if (const JsonValue* login = item.Find("login"); login != nullptr && login->IsObject()) {
        ReadLogin(entry, *login);
    }
    AddMembers(entry, item.Find("card"),
               {{"cardholderName", "Cardholder name"},
                {"brand", "Brand"},
                {"number", "Card number"},
                {"expMonth", "Expiry month"},
                {"expYear", "Expiry year"},
                {"code", "Security code"}});
    const JsonValue* identity = item.Find("identity");
    // The login has been read by now and its user name takes precedence; the identity's fills the
    // column only when that is still empty.
    if (identity != nullptr && entry.user.empty()) {
        entry.user = Member(*identity, "username");
    }
    AddMembers(entry, identity,
               {{"title", "Title"},
                {"firstName", "First name"},
                {"middleName", "Middle name"},
                {"lastName", "Last name"},
                {"company", "Company"},
                {"email", "Email"},
                {"phone", "Phone"},
                {"address1", "Address"},
                {"address2", "Address 2"},
                {"address3", "Address 3"},
                {"city", "City"},
                {"state", "State"},
                {"postalCode", "Postal code"},
                {"country", "Country"},
                {"ssn", "Social security number"},
                {"passportNumber", "Passport number"},
                {"licenseNumber", "Licence number"}});
    AddMembers(entry, item.Find("sshKey"),
               {{"privateKey", "Private key"},
                {"publicKey", "Public key"},
                {"keyFingerprint", "Key fingerprint"}});
    if (const JsonValue* fields = item.Find("fields")) {
        for (const JsonValue& field : fields->Items()) {
            std::string name = Member(field, "name");
            std::string value = Member(field, "value");
            // The first such field with a value becomes the serial number. A later one finds
            // entry.serial filled and is kept as a memo line under its own name.
            if (name == kSerialField && entry.serial.empty()) {
                entry.serial = std::move(value);
            } else {
                entry.AddExtra(name.empty() ? "Field" : std::move(name), std::move(value));
            }
        }
    }
    // What cannot come with the record is named, so that nothing is lost unseen.
    if (const JsonValue* history = item.Find("passwordHistory");
        history != nullptr && !history->Items().empty()) {
        entry.AddExtra("Password history", IntToStr(std::int64_t(history->Items().size())) +
                                               " earlier passwords (not imported)");
    }
    if (const JsonValue* attachments = item.Find("attachments")) {
        for (const JsonValue& attachment : attachments->Items()) {
            // The suffix keeps the value from being empty, so AddExtra keeps a line even for an
            // attachment without a file name.
            entry.AddExtra("Attachment", Member(attachment, "fileName") + " (not imported)");
        }
    }
}

} // namespace

void ReadBitwardenJson(std::string_view content, const std::string& name, TreeBuilder& tree,
                       ImportSummary& summary) {
    const JsonValue root = ParseJson(content, name);
    const JsonValue* encrypted = root.Find("encrypted");
    // Tested before "items", so that an encrypted export gets this advice even when it has no
    // readable list of items.
    if (encrypted != nullptr && encrypted->kind() == JsonValue::Kind::True) {
        throw EImportError(name + " is an encrypted Bitwarden export. Export the vault again "
                                  "from Bitwarden in the format \"JSON\" (not \"JSON "
                                  "(Encrypted)\") and import that file.");
    }
    const JsonValue* items = root.Find("items");
    if (items == nullptr || !items->IsArray()) {
        throw EImportError(UnknownFormatMessage(name));
    }
    const auto folders = NamesById(root.Find("folders"));
    const auto collections = NamesById(root.Find("collections"));
    // One entry serves all items, and tree.Add clears it. The skips below come before ReadItem; a
    // skip between ReadItem and Add would carry extras over into the next record.
    Entry entry;
    for (const JsonValue& item : items->Items()) {
        if (!item.IsObject()) {
            continue;
        }
        // Items in the trash are on their way out.
        if (const JsonValue* deleted = item.Find("deletedDate");
            deleted != nullptr && deleted->kind() != JsonValue::Kind::Null) {
            // A "deletedDate" that is present but null does not count as deleted; only items
            // really left out reach this count.
            ++summary.leftOut;
            continue;
        }
        std::string page;
        // A known folder comes first, then the first of the item's collections. When neither is
        // found, `page` stays empty and TreeBuilder::Page turns it into kRootPage.
        if (const auto folder = folders.find(Member(item, "folderId")); folder != folders.end()) {
            page = folder->second;
        } else if (const JsonValue* ids = item.Find("collectionIds");
                   ids != nullptr && !ids->Items().empty()) {
            if (const auto c = collections.find(TextOf(&ids->Items().front()));
                c != collections.end()) {
                page = c->second;
            }
        }
        ReadItem(entry, item);
        tree.Add(tree.Page(page), entry);
    }
}

} // namespace exchange::detail
