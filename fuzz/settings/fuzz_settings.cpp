// The settings file's reader on any bytes: it must read every key without failing, and what it
// would write must read back as the same values and write the same text again. A value
// written in must read back as written.
#include "shell/textinis.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string g_file;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void Put(const std::string& bytes) {
    const int fd = ::open(g_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    Check(::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()));
    ::close(fd);
}

constexpr const char* kKeys[][2] = {
    {"window", "x"},         {"window", "Width"},  {"Backup", "Generation"},
    {"Backup", "isUsePath"}, {"Backup", "path"},   {"RecentUse", "RecentFile1"},
    {"", "orphan"},          {"WINDOW", "HEIGHT"},
};

// Every key the program reads, in every way it reads them.
std::string Values(const TTextIniFile& ini) {
    std::string values;
    for (const auto& key : kKeys) {
        values += ini.ReadText(key[0], key[1], "-") + "\n";
        values += std::to_string(ini.ReadNumber(key[0], key[1], -7)) + "\n";
        values += ini.ReadFlag(key[0], key[1], true) ? "1\n" : "0\n";
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_file = std::string(shm) + "/fuzz_settings_" + std::to_string(::getpid()) + ".ini";
    std::atexit([] { ::unlink(g_file.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Put(bytes);
    std::string text;
    std::string values;
    {
        const TTextIniFile ini(g_file);
        values = Values(ini);
        text = ini.Text();
    }
    // What it writes reads back the same and writes the same again.
    Put(text);
    TTextIniFile ini(g_file);
    Check(Values(ini) == values);
    Check(ini.Text() == text);
    // A value set reads back (keys and values without line ends or a leading "["); the
    // object then saves at its end, as the program's does.
    if (size >= 2 && bytes.find_first_of("\r\n=[") == std::string::npos) {
        const std::string value = bytes.substr(size / 2);
        ini.WriteText("Fuzz", "key", value);
        Check(ini.ReadText("Fuzz", "key", "") == value);
    }
    return 0;
}
