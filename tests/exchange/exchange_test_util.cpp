#include "exchange_test_util.h"

#include "base/dates.h"
#include "document/schema.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

std::string Dump(const TXMLDocument* tree) {
    const std::string today = DateToStr(Date());
    std::string out;
    for (const TDOMElement* page = FirstPageElement(DataRoot(tree)); page != nullptr;
         page = NextPageElement(page)) {
        out += "[" + AttributeOf(page, schema::kPageName) + "|" +
               AttributeOf(page, schema::kPageInfo) + "]\n";
        for (const TDOMNode* item = FirstItemNode(page); item != nullptr;
             item = item->NextSibling()) {
            std::string line = " ";
            for (std::int32_t field = FieldDescription; field <= kFieldCount; ++field) {
                const std::string text = ReadItemField(item, field);
                line += (field == FieldDescription ? " " : "|") + (text == today ? "today" : text);
            }
            out += line + (ReadExpireCheck(item) ? "|on\n" : "|off\n");
        }
    }
    return out;
}

void AddRecord(TDOMElement* page, const std::vector<std::string>& fields, bool checkOn) {
    TDOMElement* item = AppendItemElement(page);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        WriteItemField(item, FieldDescription + std::int32_t(i), fields[i]);
    }
    WriteExpireCheck(item, checkOn);
}

std::string XmllintErrors(const std::string& text) {
    char name[] = "/tmp/corvane_xmllint_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) {
        return "no scratch file";
    }
    ::close(fd);
    const std::string errors = std::string(name) + ".err";
    FILE* lint = ::popen(("xmllint --noout - 2>'" + errors + "'").c_str(), "w");
    if (lint == nullptr) {
        return "xmllint cannot be started";
    }
    std::fwrite(text.data(), 1, text.size(), lint);
    const int status = ::pclose(lint);
    std::ifstream in(errors);
    std::ostringstream said;
    said << in.rdbuf();
    ::unlink(name);
    ::unlink(errors.c_str());
    if (status != 0 && said.str().empty()) {
        return "xmllint failed with status " + std::to_string(status);
    }
    return said.str();
}
