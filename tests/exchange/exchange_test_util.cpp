/*
 * Turns data trees into text that a test can compare as a whole, builds records from lists of
 * texts, and runs other programs on given input. Items are read and written through the schema's
 * own functions, so a dump shows what the system itself would read. An outside program gets its
 * whole input first and is waited for before its output is read back from files. Failures to run
 * one come back as a text or a status, which the caller has to check.
 */
#include "exchange_test_util.h"

#include "base/dates.h"
#include "document_core/schema.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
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
            // Starting at the description leaves the icon field out of the dump.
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
    // The position in the list decides the field: two texts fill fields 2 and 3, and the later
    // fields stay unwritten.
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
    // The pipe from popen runs one way, here to the program's input, so its messages go to a file.
    // That file is complete only once pclose has waited for the end of the program.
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
    // A failure without any message must not pass for well-formed XML. The number is the wait
    // status, in which exit code 1 shows as 256.
    if (status != 0 && said.str().empty()) {
        return "xmllint failed with status " + std::to_string(status);
    }
    return said.str();
}

namespace {

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& dir) {
    const std::string in = dir + "/.run.in";
    const std::string out = dir + "/.run.out";
    const std::string err = dir + "/.run.err";
    { std::ofstream(in, std::ios::binary) << input; }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid(); // no controlling terminal: pass phrases come from standard input
        // Opened before chdir, because a relative `dir` names these files from the caller's
        // folder. With files instead of pipes, a long output cannot block the child while the
        // parent waits.
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    // A program ended by a signal keeps the status at -1. The child's own 126 stands for a failed
    // set-up, 127 for a failed exec.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    for (const std::string& name : {in, out, err}) {
        ::unlink(name.c_str());
    }
    return run;
}

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    // The first executable match wins. "/usr/bin::/bin" is tried as /usr/bin, then "." for the
    // empty element, then /bin.
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        std::string full = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(full.c_str(), X_OK) == 0) {
            return full;
        }
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    return {};
}
