#include "shell/launch.h"

#include "base/text.h"
#include "os/files.h"
#include "os/process.h"

namespace {
constexpr std::size_t kMaxText = 255;
} // namespace

void LaunchProgram(const std::string& argument, const std::string& program) {
    if (program.empty()) {
        return;
    }
    const std::string saved = GetCurrentDir();
    std::string folder = ExtractFilePath(program);
    if (folder.size() > 1) {
        folder.pop_back();
    }
    // Started by its bare name, the program must not be looked for in some other folder
    // that happens to be current.
    if (!folder.empty() && !SetCurrentDir(folder)) {
        return;
    }
    const std::string file = ExtractFileName(program).substr(0, kMaxText);
    const std::string text = argument.substr(0, kMaxText);
    DosExecPgm(EXEC_ASYNC, file.c_str(), text.c_str());
    if (!saved.empty()) {
        SetCurrentDir(saved);
    }
}
