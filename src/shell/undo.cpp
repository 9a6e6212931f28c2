/*
 * Holds the one edit history from StartEditHistory to EndEditHistory; outside that span Undo and
 * Redo do nothing.
 */
#include "shell/undo.h"

#include "document/history.h"
#include "document/pagemanager.h"
#include "shell/application.h"
#include "shell/layouts.h"

#include <memory>

namespace {

std::unique_ptr<EditHistory> g_history;

} // namespace

EditHistory& History() {
    // Needs a started history: the pointer is null before StartEditHistory and after
    // EndEditHistory.
    return *g_history;
}

void StartEditHistory() {
    g_history = std::make_unique<EditHistory>(PageManager(), &PageLayout);
}

void EndEditHistory() {
    g_history.reset();
}

void UndoCommand() {
    if (g_history != nullptr) {
        g_history->Undo();
    }
}

void RedoCommand() {
    if (g_history != nullptr) {
        g_history->Redo();
    }
}
